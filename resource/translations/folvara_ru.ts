<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>main</name>
    <message>
        <source>Critical error</source>
        <translation>Критическая ошибка</translation>
    </message>
    <message>
        <source> Programm was closed.</source>
        <translation> Программа была закрыта.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Закрыть</translation>
    </message>
</context>
<context>
    <name>XmlTree</name>
    <message>
        <source>Error</source>
        <translation>Ошибка</translation>
    </message>
    <message>
        <source>Cannot read file %1:
%2.</source>
        <translation>Невозможно прочитать файл %1:
%2.</translation>
    </message>
    <message>
        <source>Error converting to DOM</source>
        <translation>Ошибка преобразования в DOM</translation>
    </message>
    <message>
        <source>Parse error at line %1, column %2:
%3</source>
        <translation>Ошибка разбора в строке %1, столбце %2:
%3</translation>
    </message>
</context>
</TS>
