#include <QCoreApplication>

#include <gtest/gtest.h>

// The program ends on purpose with objects alive (a critical error leaves the main window
// standing); leak reports at exit would only replace the exit status that the tests check.
extern "C" const char *__asan_default_options() {
    return "detect_leaks=0:abort_on_error=0";
}

extern "C" const char *__ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
