#ifndef FOLVARA_EXITLEFTOVERS_H
#define FOLVARA_EXITLEFTOVERS_H

#include <memory>

// What the end of the program leaves to the end of the process, once everything is saved: a
// large structure taken apart piece by piece (a million notes, the links between them, a
// dictionary of a hundred thousand words) keeps a quitting program on the screen, while the
// process gives all of its memory back at once. What is left here stays reachable, so that a
// leak checker does not take it for lost.
namespace ExitLeftovers {

void keep(std::shared_ptr<const void> leftover);

} // namespace ExitLeftovers

#endif // FOLVARA_EXITLEFTOVERS_H
