<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>AddNewRecord</name>
    <message>
        <source>Enter a new note</source>
        <translation>Новая заметка</translation>
    </message>
    <message>
        <source>Please enter the note&apos;s &lt;b&gt;title&lt;/b&gt;. </source>
        <translation>Введите &lt;b&gt;заголовок&lt;/b&gt; заметки. </translation>
    </message>
    <message>
        <source>Please enter the note&apos;s &lt;b&gt;text&lt;/b&gt;. </source>
        <translation>Введите &lt;b&gt;текст&lt;/b&gt; заметки. </translation>
    </message>
    <message>
        <source>A new note cannot be added</source>
        <translation>Невозможно добавить заметку</translation>
    </message>
    <message>
        <source>The scratch directory
%1
could not be created.</source>
        <translation>Временный каталог
%1
не удалось создать.</translation>
    </message>
    <message>
        <source>Discard the new note</source>
        <translation>Отказаться от новой заметки</translation>
    </message>
    <message>
        <source>The new note is not added yet. Close the dialog and discard what you typed?</source>
        <translation>Новая заметка ещё не добавлена. Закрыть окно и отбросить набранное?</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>Отбросить</translation>
    </message>
    <message>
        <source>Go on writing</source>
        <translation>Продолжить ввод</translation>
    </message>
</context>
<context>
    <name>AppConfig</name>
    <message>
        <source>In config the parameter %1 has the value &quot;%2&quot;; it must be a whole number above 0.</source>
        <translation>В настройках параметр %1 имеет значение &quot;%2&quot;; он должен быть целым числом больше 0.</translation>
    </message>
    <message>
        <source>In config the counter %1 has the value &quot;%2&quot;; it must be a whole number from 0 to %3.</source>
        <translation>В настройках счётчик %1 имеет значение &quot;%2&quot;; он должен быть целым числом от 0 до %3.</translation>
    </message>
</context>
<context>
    <name>AppConfigDialog</name>
    <message>
        <source>Folvara settings</source>
        <translation>Настройки Folvara</translation>
    </message>
    <message>
        <source>Main</source>
        <translation>Основные</translation>
    </message>
    <message>
        <source>Misc</source>
        <translation>Разное</translation>
    </message>
</context>
<context>
    <name>AppConfigPage_Main</name>
    <message>
        <source>Data directory</source>
        <translation>Каталог данных</translation>
    </message>
    <message>
        <source>Trash directory</source>
        <translation>Каталог корзины</translation>
    </message>
    <message>
        <source>Trash size</source>
        <translation>Размер корзины</translation>
    </message>
    <message>
        <source>Mb</source>
        <translation>Мб</translation>
    </message>
    <message>
        <source>Maximum files in trash</source>
        <translation>Наибольшее число файлов в корзине</translation>
    </message>
    <message>
        <source>files</source>
        <translation>файлов</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Язык</translation>
    </message>
    <message>
        <source>Select data directory</source>
        <translation>Выбор каталога данных</translation>
    </message>
    <message>
        <source>Select trash directory</source>
        <translation>Выбор каталога корзины</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Предупреждение</translation>
    </message>
    <message>
        <source>The data directory does not exists or unavailable for reading.</source>
        <translation>Каталог данных не существует или недоступен для чтения.</translation>
    </message>
    <message>
        <source>The data directory holds no readable knowledge base file %1.</source>
        <translation>В каталоге данных нет доступного для чтения файла базы знаний %1.</translation>
    </message>
    <message>
        <source>The trash directory does not exists or unavailable for reading.</source>
        <translation>Каталог корзины не существует или недоступен для чтения.</translation>
    </message>
    <message>
        <source>A new trash directory is used at once; the files in the old one stay there</source>
        <translation>Новый каталог корзины используется сразу; файлы в старом каталоге остаются на месте</translation>
    </message>
    <message>
        <source>The trash directory %1 is the data directory %2, lies inside it or holds it. The trash needs a directory of its own.</source>
        <translation>Каталог корзины %1 совпадает с каталогом данных %2, находится внутри него или содержит его. Корзине нужен отдельный каталог.</translation>
    </message>
    <message>
        <source>The data directory %1 is the trash directory %2, lies inside it or holds it. The trash needs a directory of its own.</source>
        <translation>Каталог данных %1 совпадает с каталогом корзины %2, находится внутри него или содержит его. Корзине нужен отдельный каталог.</translation>
    </message>
    <message>
        <source>The directory %1 holds files that the trash did not put there, %2 in all. The trash never deletes them, but they would lie among the deleted notes.

Use it as the trash directory all the same?</source>
        <translation>В каталоге %1 есть файлы, которые корзина туда не помещала, всего %2. Корзина никогда их не удаляет, но они окажутся среди удалённых записей.

Всё же использовать его как каталог корзины?</translation>
    </message>
    <message>
        <source>Earlier copies of the base file</source>
        <translation>Прежние копии файла базы</translation>
    </message>
    <message>
        <source>Kept in the trash apart from its size and file limits, so that they never push out a deleted note</source>
        <translation>Хранятся в корзине помимо её ограничений размера и числа файлов, чтобы никогда не вытеснять удалённую запись</translation>
    </message>
    <message>
        <source>copies</source>
        <translation>копий</translation>
    </message>
    <message>
        <source>Choose data directory</source>
        <translation>Выбрать каталог данных</translation>
    </message>
    <message>
        <source>Choose trash directory</source>
        <translation>Выбрать каталог корзины</translation>
    </message>
    <message>
        <source>Theme</source>
        <translation>Тема</translation>
    </message>
    <message>
        <source>System</source>
        <translation>Системная</translation>
    </message>
    <message>
        <source>Light</source>
        <translation>Светлая</translation>
    </message>
    <message>
        <source>Dark</source>
        <translation>Тёмная</translation>
    </message>
</context>
<context>
    <name>AppConfigPage_Misc</name>
    <message>
        <source>Confirm item cut</source>
        <translation>Подтверждать вырезание ветки</translation>
    </message>
    <message>
        <source>Print debug messages to console</source>
        <translation>Выводить отладочные сообщения в консоль</translation>
    </message>
</context>
<context>
    <name>BaseMerge</name>
    <message>
        <source>%1 (changed elsewhere)</source>
        <translation>%1 (изменено в другом месте)</translation>
    </message>
</context>
<context>
    <name>BaseReadProgress</name>
    <message>
        <source>Reading the base file</source>
        <translation>Чтение файла базы</translation>
    </message>
    <message>
        <source>Reading the base file
%1</source>
        <translation>Чтение файла базы
%1</translation>
    </message>
</context>
<context>
    <name>BaseWatcher</name>
    <message>
        <source>The base file was changed elsewhere and cannot be read: %1</source>
        <translation>Файл базы изменён в другом месте и не читается: %1</translation>
    </message>
    <message>
        <source>The tree was merged with the base file changed elsewhere.</source>
        <translation>Дерево объединено с файлом базы, изменённым в другом месте.</translation>
    </message>
    <message>
        <source>Base merged</source>
        <translation>База объединена</translation>
    </message>
    <message>
        <source>The tree was updated from disk.</source>
        <translation>Дерево обновлено с диска.</translation>
    </message>
    <message>
        <source>The note was updated from disk.</source>
        <translation>Запись обновлена с диска.</translation>
    </message>
    <message>
        <source>Note not saved</source>
        <translation>Запись не сохранена</translation>
    </message>
    <message>
        <source>The note was changed elsewhere too, and that text could not be kept as a note of its own, so this one is not saved yet:</source>
        <translation>Запись изменена и в другом месте, и тот текст не удалось сохранить отдельной записью, поэтому эта запись пока не сохранена:</translation>
    </message>
    <message>
        <source>The note %1 was changed elsewhere too: that text is kept as the note %2 beside it.</source>
        <translation>Запись %1 изменена и в другом месте: тот текст сохранён рядом как запись %2.</translation>
    </message>
    <message>
        <source>Note changed elsewhere</source>
        <translation>Запись изменена в другом месте</translation>
    </message>
    <message>
        <source>Changes made elsewhere were taken in:</source>
        <translation>Приняты изменения, сделанные в другом месте:</translation>
    </message>
</context>
<context>
    <name>BranchImport</name>
    <message>
        <source>The note directory %1 could not be made: %2</source>
        <translation>Не удалось создать каталог записи %1: %2</translation>
    </message>
    <message>
        <source>A picture has a name that is not allowed: %1</source>
        <translation>У картинки недопустимое имя: %1</translation>
    </message>
    <message>
        <source>%1 could not be written: %2</source>
        <translation>Не удалось записать %1: %2</translation>
    </message>
    <message>
        <source>%1 could not be opened: %2</source>
        <translation>Не удалось открыть %1: %2</translation>
    </message>
    <message>
        <source>The imported notes could not be written to the disk: %1</source>
        <translation>Не удалось записать импортированные записи на диск: %1</translation>
    </message>
</context>
<context>
    <name>BranchPdfExporter</name>
    <message>
        <source>The PDF file %1 could not be written: %2</source>
        <translation>Не удалось записать файл PDF %1: %2</translation>
    </message>
    <message>
        <source>The PDF file %1 could not be written.</source>
        <translation>Не удалось записать файл PDF %1.</translation>
    </message>
    <message>
        <source>The text of the note &quot;%1&quot; could not be read; its page has no text.</source>
        <translation>Не удалось прочитать текст заметки «%1»; её страница осталась без текста.</translation>
    </message>
    <message>
        <source>The picture &quot;%1&quot; of the note &quot;%2&quot; is not there; it is left out.</source>
        <translation>Картинки «%1» заметки «%2» нет на месте; она пропущена.</translation>
    </message>
    <message>
        <source>The PDF file %1 could not be written completely; is the disk full?</source>
        <translation>Файл PDF %1 не удалось записать целиком; может быть, диск заполнен?</translation>
    </message>
</context>
<context>
    <name>CherryTreeImporter</name>
    <message>
        <source>%1 could not be read: %2</source>
        <translation>Не удалось прочитать %1: %2</translation>
    </message>
    <message>
        <source>the place of the children of node %1</source>
        <translation>место дочерних узлов узла %1</translation>
    </message>
    <message>
        <source>nested too deep; they are a level up</source>
        <translation>слишком глубокая вложенность; они перенесены на уровень выше</translation>
    </message>
    <message>
        <source>%1 is no CherryTree document.</source>
        <translation>%1 — не документ CherryTree.</translation>
    </message>
    <message>
        <source>%1 is not a readable CherryTree document: %2 (line %3)</source>
        <translation>%1 — нечитаемый документ CherryTree: %2 (строка %3)</translation>
    </message>
    <message>
        <source>%1 is not a readable CherryTree document: %2</source>
        <translation>%1 — нечитаемый документ CherryTree: %2</translation>
    </message>
    <message>
        <source>the place of node %1</source>
        <translation>место узла %1</translation>
    </message>
    <message>
        <source>its parent is missing; it is at the top</source>
        <translation>его родителя нет; он помещён наверх</translation>
    </message>
    <message>
        <source>embedded picture</source>
        <translation>встроенная картинка</translation>
    </message>
    <message>
        <source>embedded file %1</source>
        <translation>встроенный файл %1</translation>
    </message>
    <message>
        <source>a note holds no attached files</source>
        <translation>запись не хранит вложенных файлов</translation>
    </message>
    <message>
        <source>LaTeX formula</source>
        <translation>формула LaTeX</translation>
    </message>
    <message>
        <source>a note holds no formulas</source>
        <translation>запись не хранит формул</translation>
    </message>
    <message>
        <source>link to node %1</source>
        <translation>ссылка на узел %1</translation>
    </message>
    <message>
        <source>the document has no such node; its text stays</source>
        <translation>в документе нет такого узла; текст ссылки остаётся</translation>
    </message>
    <message>
        <source>link to %1</source>
        <translation>ссылка на %1</translation>
    </message>
    <message>
        <source>links to files stay plain text</source>
        <translation>ссылки на файлы остаются простым текстом</translation>
    </message>
    <message>
        <source>link %1</source>
        <translation>ссылка %1</translation>
    </message>
    <message>
        <source>its text stays</source>
        <translation>её текст остаётся</translation>
    </message>
</context>
<context>
    <name>ConfigDialog</name>
    <message>
        <source>Warning</source>
        <translation>Предупреждение</translation>
    </message>
    <message>
        <source>The program will have to be restarted for changes to take effect.</source>
        <translation>Чтобы изменения вступили в силу, программу нужно перезапустить.</translation>
    </message>
    <message>
        <source>Settings pages</source>
        <translation>Страницы настроек</translation>
    </message>
</context>
<context>
    <name>EditRecord</name>
    <message>
        <source>Edit note properties</source>
        <translation>Свойства заметки</translation>
    </message>
    <message>
        <source>The note&apos;s fields cannot be modified</source>
        <translation>Невозможно изменить свойства заметки</translation>
    </message>
    <message>
        <source>Please enter the note&apos;s &lt;b&gt;title&lt;/b&gt;.</source>
        <translation>Введите &lt;b&gt;заголовок&lt;/b&gt; заметки.</translation>
    </message>
</context>
<context>
    <name>Editor</name>
    <message>
        <source>Font family</source>
        <translation>Шрифт</translation>
    </message>
    <message>
        <source>Font size</source>
        <translation>Размер шрифта</translation>
    </message>
    <message>
        <source>HTML code</source>
        <translation>HTML-код</translation>
    </message>
    <message>
        <source>HTML code of &quot;%1&quot;</source>
        <translation>HTML-код заметки «%1»</translation>
    </message>
    <message>
        <source>Bold (Ctrl+B)</source>
        <translation>Полужирный (Ctrl+B)</translation>
    </message>
    <message>
        <source>Italic (Ctrl+I)</source>
        <translation>Курсив (Ctrl+I)</translation>
    </message>
    <message>
        <source>Underline (Ctrl+U)</source>
        <translation>Подчёркнутый (Ctrl+U)</translation>
    </message>
    <message>
        <source>Monospace (Ctrl+T)</source>
        <translation>Моноширинный (Ctrl+T)</translation>
    </message>
    <message>
        <source>Ctrl+T</source>
        <translation>Ctrl+T</translation>
    </message>
    <message>
        <source>Ctrl+M</source>
        <translation>Ctrl+M</translation>
    </message>
    <message>
        <source>Reset format (Ctrl+K). When selected whole paragraph both text and paragraph format is reset to default or just text format in other case.</source>
        <translation>Сбросить формат (Ctrl+K). У абзаца, выделенного целиком, сбрасывается формат текста и абзаца, иначе только текста.</translation>
    </message>
    <message>
        <source>Ctrl+K</source>
        <translation>Ctrl+K</translation>
    </message>
    <message>
        <source>Numeric list</source>
        <translation>Нумерованный список</translation>
    </message>
    <message>
        <source>Marked list</source>
        <translation>Маркированный список</translation>
    </message>
    <message>
        <source>Increase indent</source>
        <translation>Увеличить отступ</translation>
    </message>
    <message>
        <source>Decrease indent</source>
        <translation>Уменьшить отступ</translation>
    </message>
    <message>
        <source>Align left (Ctrl+L)</source>
        <translation>По левому краю (Ctrl+L)</translation>
    </message>
    <message>
        <source>Ctrl+L</source>
        <translation>Ctrl+L</translation>
    </message>
    <message>
        <source>Align center (Ctrl+E)</source>
        <translation>По центру (Ctrl+E)</translation>
    </message>
    <message>
        <source>Ctrl+E</source>
        <translation>Ctrl+E</translation>
    </message>
    <message>
        <source>Align right (Ctrl+R)</source>
        <translation>По правому краю (Ctrl+R)</translation>
    </message>
    <message>
        <source>Ctrl+R</source>
        <translation>Ctrl+R</translation>
    </message>
    <message>
        <source>Align width (Ctrl+J)</source>
        <translation>По ширине (Ctrl+J)</translation>
    </message>
    <message>
        <source>Ctrl+J</source>
        <translation>Ctrl+J</translation>
    </message>
    <message>
        <source>Find text (Ctrl+F)</source>
        <translation>Найти в тексте (Ctrl+F)</translation>
    </message>
    <message>
        <source>Ctrl+F</source>
        <translation>Ctrl+F</translation>
    </message>
    <message>
        <source>Editor settings</source>
        <translation>Настройки редактора</translation>
    </message>
    <message>
        <source>Show HTML code</source>
        <translation>Показать HTML-код</translation>
    </message>
    <message>
        <source>Show special chars</source>
        <translation>Показать непечатаемые символы</translation>
    </message>
    <message>
        <source>Create a new table</source>
        <translation>Создать таблицу</translation>
    </message>
    <message>
        <source>Remove row(s)</source>
        <translation>Удалить строки</translation>
    </message>
    <message>
        <source>Remove column(s)</source>
        <translation>Удалить столбцы</translation>
    </message>
    <message>
        <source>Add row(s)</source>
        <translation>Добавить строки</translation>
    </message>
    <message>
        <source>Add column(s)</source>
        <translation>Добавить столбцы</translation>
    </message>
    <message>
        <source>Merge cells</source>
        <translation>Объединить ячейки</translation>
    </message>
    <message>
        <source>Split cell</source>
        <translation>Разделить ячейку</translation>
    </message>
    <message>
        <source>Search result</source>
        <translation>Результат поиска</translation>
    </message>
    <message>
        <source>String &apos;&lt;b&gt;</source>
        <translation>Текст «&lt;b&gt;</translation>
    </message>
    <message>
        <source>&lt;/b&gt;&apos; not found</source>
        <translation>&lt;/b&gt;» не найден</translation>
    </message>
    <message>
        <source>Note not saved</source>
        <translation>Запись не сохранена</translation>
    </message>
    <message>
        <source>The note could not be saved to the file
%1

%2

The text stays in the editor; the next save tries again.</source>
        <translation>Не удалось сохранить запись в файл
%1

%2

Текст остаётся в редакторе; при следующем сохранении будет новая попытка.</translation>
    </message>
    <message>
        <source>Append rows to table</source>
        <translation>Добавление строк в таблицу</translation>
    </message>
    <message>
        <source>Append rows:</source>
        <translation>Добавить строк:</translation>
    </message>
    <message>
        <source>Append columns to table</source>
        <translation>Добавление столбцов в таблицу</translation>
    </message>
    <message>
        <source>Append columns:</source>
        <translation>Добавить столбцов:</translation>
    </message>
    <message>
        <source>Select a single cell.</source>
        <translation>Выделите одну ячейку.</translation>
    </message>
    <message>
        <source>Note text</source>
        <translation>Текст заметки</translation>
    </message>
    <message>
        <source>Text colour</source>
        <translation>Цвет текста</translation>
    </message>
    <message>
        <source>Highlight colour</source>
        <translation>Цвет выделения</translation>
    </message>
    <message>
        <source>Paragraph style</source>
        <translation>Стиль абзаца</translation>
    </message>
    <message>
        <source>Horizontal rule</source>
        <translation>Горизонтальная линия</translation>
    </message>
    <message>
        <source>Strike-through (Ctrl+Shift+S)</source>
        <translation>Зачёркнутый (Ctrl+Shift+S)</translation>
    </message>
    <message>
        <source>Ctrl+Shift+S</source>
        <translation>Ctrl+Shift+S</translation>
    </message>
    <message>
        <source>Code (Ctrl+M): the code font for the paragraphs at the cursor or in the selection</source>
        <translation>Код (Ctrl+M): шрифт кода для абзацев у курсора или в выделении</translation>
    </message>
    <message>
        <source>Checklist (Ctrl+Enter ticks an item)</source>
        <translation>Список задач (Ctrl+Enter отмечает пункт)</translation>
    </message>
    <message>
        <source>Link to note (Ctrl+Shift+L)</source>
        <translation>Ссылка на запись (Ctrl+Shift+L)</translation>
    </message>
    <message>
        <source>Ctrl+Shift+L</source>
        <translation>Ctrl+Shift+L</translation>
    </message>
    <message>
        <source>Insert link (Ctrl+Shift+K)</source>
        <translation>Вставить ссылку (Ctrl+Shift+K)</translation>
    </message>
    <message>
        <source>Ctrl+Shift+K</source>
        <translation>Ctrl+Shift+K</translation>
    </message>
</context>
<context>
    <name>EditorAbsTable</name>
    <message>
        <source>Detect bad table structure</source>
        <translation>Обнаружена неверная структура таблицы</translation>
    </message>
    <message>
        <source>Cell (%1,%2) can not split by horisontal to %3 parts. Method split_single_cell_by_horisontal().</source>
        <translation>Ячейку (%1,%2) нельзя разделить по горизонтали на %3 части. Метод split_single_cell_by_horisontal().</translation>
    </message>
    <message>
        <source>Detect null cell while split by horisontal cell %1 %2</source>
        <translation>Обнаружена пустая позиция при разделении по горизонтали ячейки %1 %2</translation>
    </message>
    <message>
        <source>Detect splitting target null or sub cell while split by horisontal cell %1 %2</source>
        <translation>Разделяемая ячейка пуста или входит в объединённую при разделении по горизонтали ячейки %1 %2</translation>
    </message>
    <message>
        <source>Detect splitting target super cell with colspan %1 while split by horisontal cell %2 %3</source>
        <translation>Разделяемая ячейка объединяет %1 столбца при разделении по горизонтали ячейки %2 %3</translation>
    </message>
    <message>
        <source>Cell (%1,%2) can not split by horisontal, this is not supercell with colspan&gt;2</source>
        <translation>Ячейку (%1,%2) нельзя разделить по горизонтали: она не объединяет несколько столбцов (colspan&gt;2)</translation>
    </message>
    <message>
        <source>Cell (%1,%2) can not split by vertical to %3 parts. Method split_single_cell_by_vertical().</source>
        <translation>Ячейку (%1,%2) нельзя разделить по вертикали на %3 части. Метод split_single_cell_by_vertical().</translation>
    </message>
    <message>
        <source>Detect null cell while split by vertical cell %1 %2</source>
        <translation>Обнаружена пустая позиция при разделении по вертикали ячейки %1 %2</translation>
    </message>
    <message>
        <source>Detect splitting target null or sub cell while split by vertical cell %1 %2</source>
        <translation>Разделяемая ячейка пуста или входит в объединённую при разделении по вертикали ячейки %1 %2</translation>
    </message>
    <message>
        <source>Detect splitting target super cell with rowspan %1 while split by vertical cell %2 %3</source>
        <translation>Разделяемая ячейка объединяет %1 строки при разделении по вертикали ячейки %2 %3</translation>
    </message>
    <message>
        <source>Cell (%1,%2) can not split by vertical, this is not supercell with rowspan&gt;2</source>
        <translation>Ячейку (%1,%2) нельзя разделить по вертикали: она не объединяет несколько строк (rowspan&gt;2)</translation>
    </message>
    <message>
        <source>Detect bad table structure: %1</source>
        <translation>Обнаружена неверная структура таблицы: %1</translation>
    </message>
    <message>
        <source>a row stands outside the table</source>
        <translation>строка стоит вне таблицы</translation>
    </message>
    <message>
        <source>the table has more than %1 rows</source>
        <translation>число строк в таблице больше %1</translation>
    </message>
    <message>
        <source>a cell stands outside a row</source>
        <translation>ячейка стоит вне строки</translation>
    </message>
    <message>
        <source>row %1 has more cells than the table has columns (%2)</source>
        <translation>в строке %1 больше ячеек, чем столбцов в таблице (%2)</translation>
    </message>
    <message>
        <source>the cell in row %1, column %2 spans beyond the table</source>
        <translation>ячейка в строке %1, столбце %2 выходит за пределы таблицы</translation>
    </message>
    <message>
        <source>the cell in row %1, column %2 overlaps another cell in row %3, column %4</source>
        <translation>ячейка в строке %1, столбце %2 перекрывает другую ячейку в строке %3, столбце %4</translation>
    </message>
    <message>
        <source>the end of the cell in row %1, column %2 is not written as &lt;/td&gt;</source>
        <translation>конец ячейки в строке %1, столбце %2 записан не как &lt;/td&gt;</translation>
    </message>
    <message>
        <source>the table text cannot be read (%1, line %2, column %3)</source>
        <translation>текст таблицы не удаётся прочитать (%1, строка %2, позиция %3)</translation>
    </message>
    <message>
        <source>the text holds no table</source>
        <translation>в тексте нет таблицы</translation>
    </message>
    <message>
        <source>no cell covers row %1, column %2</source>
        <translation>ни одна ячейка не занимает строку %1, столбец %2</translation>
    </message>
</context>
<context>
    <name>EditorAddTableForm</name>
    <message>
        <source>Create a new table</source>
        <translation>Создание новой таблицы</translation>
    </message>
    <message>
        <source>Columns: </source>
        <translation>Столбцов: </translation>
    </message>
    <message>
        <source>Rows: </source>
        <translation>Строк: </translation>
    </message>
    <message>
        <source>Width: </source>
        <translation>Ширина: </translation>
    </message>
    <message>
        <source>%</source>
        <translation>%</translation>
    </message>
</context>
<context>
    <name>EditorColorButton</name>
    <message>
        <source>Black</source>
        <translation>Чёрный</translation>
    </message>
    <message>
        <source>Grey</source>
        <translation>Серый</translation>
    </message>
    <message>
        <source>Red</source>
        <translation>Красный</translation>
    </message>
    <message>
        <source>Dark red</source>
        <translation>Тёмно-красный</translation>
    </message>
    <message>
        <source>Orange</source>
        <translation>Оранжевый</translation>
    </message>
    <message>
        <source>Brown</source>
        <translation>Коричневый</translation>
    </message>
    <message>
        <source>Green</source>
        <translation>Зелёный</translation>
    </message>
    <message>
        <source>Dark green</source>
        <translation>Тёмно-зелёный</translation>
    </message>
    <message>
        <source>Teal</source>
        <translation>Сине-зелёный</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation>Синий</translation>
    </message>
    <message>
        <source>Dark blue</source>
        <translation>Тёмно-синий</translation>
    </message>
    <message>
        <source>Purple</source>
        <translation>Фиолетовый</translation>
    </message>
    <message>
        <source>Yellow</source>
        <translation>Жёлтый</translation>
    </message>
    <message>
        <source>Light green</source>
        <translation>Светло-зелёный</translation>
    </message>
    <message>
        <source>Turquoise</source>
        <translation>Бирюзовый</translation>
    </message>
    <message>
        <source>Light blue</source>
        <translation>Голубой</translation>
    </message>
    <message>
        <source>Lavender</source>
        <translation>Лавандовый</translation>
    </message>
    <message>
        <source>Pink</source>
        <translation>Розовый</translation>
    </message>
    <message>
        <source>Sand</source>
        <translation>Песочный</translation>
    </message>
    <message>
        <source>More colours...</source>
        <translation>Другие цвета...</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Нет</translation>
    </message>
    <message>
        <source>Choose a colour</source>
        <translation>Выбор цвета</translation>
    </message>
</context>
<context>
    <name>EditorConfigDialog</name>
    <message>
        <source>Editor settings</source>
        <translation>Настройки редактора</translation>
    </message>
    <message>
        <source>Fonts</source>
        <translation>Шрифты</translation>
    </message>
    <message>
        <source>Misc</source>
        <translation>Разное</translation>
    </message>
    <message>
        <source>Spelling</source>
        <translation>Орфография</translation>
    </message>
</context>
<context>
    <name>EditorConfigFont</name>
    <message>
        <source>Default font</source>
        <translation>Основной шрифт</translation>
    </message>
    <message>
        <source>Monospace font</source>
        <translation>Моноширинный шрифт</translation>
    </message>
    <message>
        <source>Font size follows formatting</source>
        <translation>Размер шрифта задаётся форматированием</translation>
    </message>
    <message>
        <source>Code font</source>
        <translation>Шрифт кода</translation>
    </message>
    <message>
        <source>Indent size follows formatting</source>
        <translation>Отступ задаётся форматированием</translation>
    </message>
    <message>
        <source>Monospace font options</source>
        <translation>Параметры моноширинного шрифта</translation>
    </message>
    <message>
        <source>Code font options</source>
        <translation>Параметры шрифта кода</translation>
    </message>
    <message>
        <source>Default font size</source>
        <translation>Размер шрифта по умолчанию</translation>
    </message>
    <message>
        <source>Monospace font size</source>
        <translation>Размер моноширинного шрифта</translation>
    </message>
    <message>
        <source>Code font size</source>
        <translation>Размер шрифта кода</translation>
    </message>
    <message>
        <source>Code indent size</source>
        <translation>Размер отступа кода</translation>
    </message>
</context>
<context>
    <name>EditorConfigMisc</name>
    <message>
        <source>Indent step</source>
        <translation>Шаг отступа</translation>
    </message>
    <message>
        <source>pixels</source>
        <translation>пикселей</translation>
    </message>
</context>
<context>
    <name>EditorConfigSpelling</name>
    <message>
        <source>Check spelling as you type</source>
        <translation>Проверять орфографию при наборе</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Язык</translation>
    </message>
    <message>
        <source>Automatic: each word by the dictionary of its script</source>
        <translation>Автоматически: каждое слово по словарю его алфавита</translation>
    </message>
    <message>
        <source>%1 (not installed)</source>
        <translation>%1 (не установлен)</translation>
    </message>
</context>
<context>
    <name>EditorContextMenu</name>
    <message>
        <source>Undo</source>
        <translation>Отменить</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Повторить</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Вырезать</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Копировать</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Вставить</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Выделить всё</translation>
    </message>
    <message>
        <source>Paste as plain text</source>
        <translation>Вставить как простой текст</translation>
    </message>
</context>
<context>
    <name>EditorFindDialog</name>
    <message>
        <source>Text to find</source>
        <translation>Искомый текст</translation>
    </message>
    <message>
        <source>&amp;Case sensitive</source>
        <translation>&amp;Учитывать регистр</translation>
    </message>
    <message>
        <source>&amp;Whole words only</source>
        <translation>&amp;Только слова целиком</translation>
    </message>
    <message>
        <source>Search &amp;backward</source>
        <translation>Искать в &amp;обратном направлении</translation>
    </message>
    <message>
        <source>&amp;Find</source>
        <translation>&amp;Найти</translation>
    </message>
    <message>
        <source>Find in the text</source>
        <translation>Поиск в тексте</translation>
    </message>
</context>
<context>
    <name>EditorParagraphStyleBox</name>
    <message>
        <source>Normal</source>
        <translation>Обычный</translation>
    </message>
    <message>
        <source>Heading 1</source>
        <translation>Заголовок 1</translation>
    </message>
    <message>
        <source>Heading 2</source>
        <translation>Заголовок 2</translation>
    </message>
    <message>
        <source>Heading 3</source>
        <translation>Заголовок 3</translation>
    </message>
</context>
<context>
    <name>EditorSplitCellForm</name>
    <message>
        <source>Split cell</source>
        <translation>Разделение ячейки</translation>
    </message>
    <message>
        <source>Split horizontally by: </source>
        <translation>Разделить по горизонтали на: </translation>
    </message>
    <message>
        <source>Split vertically by: </source>
        <translation>Разделить по вертикали на: </translation>
    </message>
</context>
<context>
    <name>ExportCommands</name>
    <message>
        <source>Exporting notes...</source>
        <translation>Экспорт заметок...</translation>
    </message>
    <message>
        <source>These files of the export are already in %1 and would be replaced:</source>
        <translation>Эти файлы экспорта уже есть в %1 и будут заменены:</translation>
    </message>
    <message>
        <source>and %1 more</source>
        <translation>и ещё %1</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Заменить</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Экспорт</translation>
    </message>
    <message>
        <source>Branch as HTML site...</source>
        <translation>Ветку как сайт HTML...</translation>
    </message>
    <message>
        <source>Branch as Markdown...</source>
        <translation>Ветку как Markdown...</translation>
    </message>
    <message>
        <source>Branch as PDF...</source>
        <translation>Ветку как PDF...</translation>
    </message>
    <message>
        <source>This branch has no notes to export.</source>
        <translation>В этой ветке нет заметок для экспорта.</translation>
    </message>
    <message>
        <source>The export could not be written: %1

Nothing of it was left in %2.</source>
        <translation>Не удалось записать экспорт: %1

В %2 от него ничего не осталось.</translation>
    </message>
    <message>
        <source>The export is written to %1.
Notes: %2, pictures: %3.</source>
        <translation>Экспорт записан в %1.
Заметок: %2, картинок: %3.</translation>
    </message>
    <message>
        <source>Not everything could be carried:</source>
        <translation>Перенести удалось не всё:</translation>
    </message>
    <message>
        <source>Export branch as HTML site</source>
        <translation>Экспорт ветки как сайта HTML</translation>
    </message>
    <message>
        <source>Export branch as Markdown</source>
        <translation>Экспорт ветки как Markdown</translation>
    </message>
    <message>
        <source>Export branch as PDF</source>
        <translation>Экспорт ветки как PDF</translation>
    </message>
    <message>
        <source>The PDF file %1 is written.
Notes: %2, pages: %3.</source>
        <translation>Файл PDF %1 записан.
Заметок: %2, страниц: %3.</translation>
    </message>
</context>
<context>
    <name>ExportFolder</name>
    <message>
        <source>The folder %1 takes no files: %2</source>
        <translation>В папку %1 нельзя записать файлы: %2</translation>
    </message>
    <message>
        <source>The folder %1 could not be made: %2</source>
        <translation>Не удалось создать папку %1: %2</translation>
    </message>
    <message>
        <source>The file %1 could not be written: %2</source>
        <translation>Не удалось записать файл %1: %2</translation>
    </message>
    <message>
        <source>%1 could not be replaced: %2</source>
        <translation>Не удалось заменить %1: %2</translation>
    </message>
    <message>
        <source>%1 could not be put in place: %2</source>
        <translation>Не удалось поставить на место %1: %2</translation>
    </message>
    <message>
        <source>The export could not be written to the disk: %1</source>
        <translation>Не удалось записать экспорт на диск: %1</translation>
    </message>
</context>
<context>
    <name>ExportTree</name>
    <message>
        <source>Knowledge base</source>
        <translation>База знаний</translation>
    </message>
</context>
<context>
    <name>FileHelpers</name>
    <message>
        <source>and %1 more</source>
        <translation>и ещё %1</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>ОК</translation>
    </message>
</context>
<context>
    <name>FindScreen</name>
    <message>
        <source>Find</source>
        <translation>Найти</translation>
    </message>
    <message>
        <source>Any word</source>
        <translation>Любое слово</translation>
    </message>
    <message>
        <source>All words</source>
        <translation>Все слова</translation>
    </message>
    <message>
        <source>Whole words</source>
        <translation>Слова целиком</translation>
    </message>
    <message>
        <source>Substring</source>
        <translation>Подстрока</translation>
    </message>
    <message>
        <source>Find in: </source>
        <translation>Искать в: </translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Заголовок</translation>
    </message>
    <message>
        <source>Author(s)</source>
        <translation>Автор(ы)</translation>
    </message>
    <message>
        <source>Url</source>
        <translation>URL</translation>
    </message>
    <message>
        <source>Tags</source>
        <translation>Метки</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Текст</translation>
    </message>
    <message>
        <source>Cannot start find process</source>
        <translation>Невозможно начать поиск</translation>
    </message>
    <message>
        <source>Verify that you selected fields for search for starting find process.</source>
        <translation>Отметьте поля, в которых нужно искать, чтобы начать поиск.</translation>
    </message>
    <message>
        <source>Can not start find process</source>
        <translation>Не удаётся начать поиск</translation>
    </message>
    <message>
        <source>The search request is too short. Enter at least one word.</source>
        <translation>Поисковый запрос слишком короткий. Введите хотя бы одно слово.</translation>
    </message>
    <message>
        <source>Words to find</source>
        <translation>Слова для поиска</translation>
    </message>
    <message>
        <source>Words to match</source>
        <translation>Какие слова искать</translation>
    </message>
    <message>
        <source>How words match</source>
        <translation>Как сравнивать слова</translation>
    </message>
    <message>
        <source>Close the search</source>
        <translation>Закрыть поиск</translation>
    </message>
</context>
<context>
    <name>FindTableWidget</name>
    <message>
        <source>Title</source>
        <translation>Заголовок</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Подробности</translation>
    </message>
    <message>
        <source>The branch of this search result no longer exists.</source>
        <translation>Ветки этого результата поиска больше нет.</translation>
    </message>
    <message>
        <source>The note of this search result no longer exists.</source>
        <translation>Заметки этого результата поиска больше нет.</translation>
    </message>
    <message>
        <source>Found notes</source>
        <translation>Найденные заметки</translation>
    </message>
</context>
<context>
    <name>FolderExporter</name>
    <message>
        <source>Knowledge base</source>
        <translation>База знаний</translation>
    </message>
    <message>
        <source>branch</source>
        <translation>ветка</translation>
    </message>
    <message>
        <source>note</source>
        <translation>заметка</translation>
    </message>
    <message>
        <source>The picture &quot;%1&quot; of the note &quot;%2&quot; is not there; it is left out.</source>
        <translation>Картинки «%1» заметки «%2» нет на месте; она пропущена.</translation>
    </message>
    <message>
        <source>The picture &quot;%1&quot; of the note &quot;%2&quot; could not be read; it is left out.</source>
        <translation>Не удалось прочитать картинку «%1» заметки «%2»; она пропущена.</translation>
    </message>
    <message>
        <source>picture</source>
        <translation>картинка</translation>
    </message>
    <message>
        <source>The text of the note &quot;%1&quot; could not be read; its page has no text.</source>
        <translation>Не удалось прочитать текст заметки «%1»; её страница осталась без текста.</translation>
    </message>
</context>
<context>
    <name>HtmlImporter</name>
    <message>
        <source>there is no such file</source>
        <translation>такого файла нет</translation>
    </message>
    <message>
        <source>the file is larger than a note can hold</source>
        <translation>файл больше, чем может вместить запись</translation>
    </message>
    <message>
        <source>%1 could not be read: %2</source>
        <translation>Не удалось прочитать %1: %2</translation>
    </message>
</context>
<context>
    <name>HtmlSiteExporter</name>
    <message>
        <source>Untitled</source>
        <translation>Без названия</translation>
    </message>
    <message>
        <source>Author</source>
        <translation>Автор</translation>
    </message>
    <message>
        <source>URL</source>
        <translation>URL</translation>
    </message>
    <message>
        <source>Tags</source>
        <translation>Метки</translation>
    </message>
    <message>
        <source>Created</source>
        <translation>Создано</translation>
    </message>
    <message>
        <source>This branch has no notes.</source>
        <translation>В этой ветке нет заметок.</translation>
    </message>
</context>
<context>
    <name>ImportCommand</name>
    <message>
        <source>Import CherryTree document</source>
        <translation>Импорт документа CherryTree</translation>
    </message>
    <message>
        <source>CherryTree documents (*.ctd *.ctb *.ctz *.ctx);;All files (*)</source>
        <translation>Документы CherryTree (*.ctd *.ctb *.ctz *.ctx);;Все файлы (*)</translation>
    </message>
    <message>
        <source>Import Zim notebook (its folder)</source>
        <translation>Импорт блокнота Zim (его папка)</translation>
    </message>
    <message>
        <source>Import Markdown folder</source>
        <translation>Импорт папки Markdown</translation>
    </message>
    <message>
        <source>Import HTML files</source>
        <translation>Импорт файлов HTML</translation>
    </message>
    <message>
        <source>HTML files (*.html *.htm);;All files (*)</source>
        <translation>Файлы HTML (*.html *.htm);;Все файлы (*)</translation>
    </message>
    <message>
        <source>%1 is protected by a password, and a protected document cannot be imported. Open it in CherryTree, save a copy without a password (File, Save As, as a .ctd or .ctb document) and import that copy.</source>
        <translation>%1 защищён паролем, а защищённый документ импортировать нельзя. Откройте его в CherryTree, сохраните копию без пароля (Файл, Сохранить как, документом .ctd или .ctb) и импортируйте эту копию.</translation>
    </message>
    <message>
        <source>Imported %1 of %2 notes</source>
        <translation>Импортировано записей: %1 из %2</translation>
    </message>
    <message>
        <source>Not imported</source>
        <translation>Не импортировано</translation>
    </message>
    <message>
        <source>Imported</source>
        <translation>Импортированное</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>Импорт</translation>
    </message>
    <message>
        <source>Reading %1</source>
        <translation>Чтение %1</translation>
    </message>
    <message>
        <source>Import canceled</source>
        <translation>Импорт отменён</translation>
    </message>
    <message>
        <source>The import was canceled. Nothing of it was kept; the base is as it was.</source>
        <translation>Импорт отменён. Ничего из него не сохранено; база осталась прежней.</translation>
    </message>
    <message>
        <source>%1

Nothing of the import was kept; the base is as it was.</source>
        <translation>%1

Ничего из импорта не сохранено; база осталась прежней.</translation>
    </message>
    <message>
        <source>Imported into &quot;%4&quot;: notes: %1, branches: %2, pictures: %3.</source>
        <translation>Импортировано в «%4»: записей: %1, веток: %2, картинок: %3.</translation>
    </message>
    <message>
        <source>Import done</source>
        <translation>Импорт выполнен</translation>
    </message>
    <message>
        <source>Not carried, and why:</source>
        <translation>Не перенесено, и почему:</translation>
    </message>
</context>
<context>
    <name>ImportContext</name>
    <message>
        <source>picture %1</source>
        <translation>картинка %1</translation>
    </message>
    <message>
        <source>it does not decode as a picture</source>
        <translation>она не читается как картинка</translation>
    </message>
    <message>
        <source>it could not be made a PNG</source>
        <translation>её не удалось превратить в PNG</translation>
    </message>
    <message>
        <source>embedded in the text</source>
        <translation>встроенная в текст</translation>
    </message>
    <message>
        <source>picture embedded in the text</source>
        <translation>картинка, встроенная в текст</translation>
    </message>
    <message>
        <source>its data is not base64</source>
        <translation>её данные не в base64</translation>
    </message>
    <message>
        <source>it is not a local file, and nothing is fetched from the network</source>
        <translation>это не локальный файл, а из сети ничего не загружается</translation>
    </message>
    <message>
        <source>there is no such file</source>
        <translation>такого файла нет</translation>
    </message>
    <message>
        <source>it lies outside the folder being imported</source>
        <translation>она лежит вне импортируемой папки</translation>
    </message>
    <message>
        <source>the file is too large</source>
        <translation>файл слишком велик</translation>
    </message>
    <message>
        <source>link to %1</source>
        <translation>ссылка на %1</translation>
    </message>
    <message>
        <source>it names nothing of what was imported; its text stays</source>
        <translation>она не ведёт ни к чему из импортированного; её текст остаётся</translation>
    </message>
</context>
<context>
    <name>InfoFieldEnter</name>
    <message>
        <source>Show or hide the author, URL and tags</source>
        <translation>Показать или скрыть автора, URL и метки</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Заголовок</translation>
    </message>
    <message>
        <source>Author(s)</source>
        <translation>Автор(ы)</translation>
    </message>
    <message>
        <source>Url</source>
        <translation>URL</translation>
    </message>
    <message>
        <source>Tags</source>
        <translation>Метки</translation>
    </message>
</context>
<context>
    <name>LinkDialog</name>
    <message>
        <source>Edit link</source>
        <translation>Изменить ссылку</translation>
    </message>
    <message>
        <source>Insert link</source>
        <translation>Вставить ссылку</translation>
    </message>
    <message>
        <source>&amp;Remove link</source>
        <translation>&amp;Убрать ссылку</translation>
    </message>
    <message>
        <source>&amp;Text:</source>
        <translation>&amp;Текст:</translation>
    </message>
    <message>
        <source>&amp;URL:</source>
        <translation>&amp;Адрес:</translation>
    </message>
</context>
<context>
    <name>LinkOpener</name>
    <message>
        <source>Opening %1</source>
        <translation>Открывается %1</translation>
    </message>
    <message>
        <source>The desktop could not open %1</source>
        <translation>Рабочий стол не смог открыть %1</translation>
    </message>
    <message>
        <source>%1 (Ctrl+click opens the link)</source>
        <translation>%1 (Ctrl+щелчок открывает ссылку)</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Folvara keeps running in the system tray. Click the tray icon to show the window; to quit, choose Quit in the File menu or in the tray icon&apos;s menu.</source>
        <translation>Folvara продолжает работать в системном лотке. Щёлкните по значку в лотке, чтобы показать окно; чтобы выйти, выберите «Выход» в меню «Файл» или в меню значка.</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Файл</translation>
    </message>
    <message>
        <source>&amp;Print...</source>
        <translation>&amp;Печать...</translation>
    </message>
    <message>
        <source>Print Preview...</source>
        <translation>Предварительный просмотр...</translation>
    </message>
    <message>
        <source>&amp;Export PDF...</source>
        <translation>&amp;Экспорт в PDF...</translation>
    </message>
    <message>
        <source>Print Document</source>
        <translation>Печать документа</translation>
    </message>
    <message>
        <source>Export PDF</source>
        <translation>Экспорт в PDF</translation>
    </message>
    <message>
        <source>The PDF file %1 could not be written.</source>
        <translation>Не удалось записать файл PDF %1.</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>В&amp;ыход</translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation>&amp;Инструменты</translation>
    </message>
    <message>
        <source>Find in ba&amp;se</source>
        <translation>Найти в &amp;базе</translation>
    </message>
    <message>
        <source>&amp;Preferences</source>
        <translation>&amp;Настройки</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Справка</translation>
    </message>
    <message>
        <source>About Folvara</source>
        <translation>О программе Folvara</translation>
    </message>
    <message>
        <source>About Qt</source>
        <translation>О Qt</translation>
    </message>
    <message>
        <source>&amp;Restore window</source>
        <translation>&amp;Восстановить окно</translation>
    </message>
    <message>
        <source>Ma&amp;ximize window</source>
        <translation>&amp;Развернуть окно</translation>
    </message>
    <message>
        <source>Mi&amp;nimize window</source>
        <translation>&amp;Свернуть окно</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Выход</translation>
    </message>
    <message>
        <source>Some changes could not be saved. Quit without saving them?</source>
        <translation>Некоторые изменения не удалось сохранить. Выйти без их сохранения?</translation>
    </message>
    <message>
        <source>Settings not saved</source>
        <translation>Настройки не сохранены</translation>
    </message>
    <message>
        <source>The settings could not be saved to the file
%1</source>
        <translation>Не удалось сохранить настройки в файл
%1</translation>
    </message>
    <message>
        <source>&amp;Trash...</source>
        <translation>&amp;Корзина...</translation>
    </message>
    <message>
        <source>Folvara v.%1.%2</source>
        <translation>Folvara v.%1.%2</translation>
    </message>
    <message>
        <source>smart manager&lt;br/&gt;for information collecting</source>
        <translation>умный менеджер&lt;br/&gt;для сбора информации</translation>
    </message>
    <message>
        <source>Author: Folvara developers</source>
        <translation>Автор: разработчики Folvara</translation>
    </message>
    <message>
        <source>This program is free software: you can redistribute it and/or modify it under the terms of the GNU General Public License as published by the Free Software Foundation, either version 3 of the License, or (at your option) any later version.</source>
        <translation>Это свободная программа: вы можете распространять и/или изменять её на условиях Стандартной общественной лицензии GNU в том виде, в каком она была опубликована Фондом свободного программного обеспечения, либо версии 3 лицензии, либо (по вашему выбору) любой более поздней версии.</translation>
    </message>
    <message>
        <source>This program is distributed in the hope that it will be useful, but WITHOUT ANY WARRANTY; without even the implied warranty of MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE. See the GNU General Public License for more details:</source>
        <translation>Эта программа распространяется в надежде, что она будет полезной, но БЕЗО ВСЯКИХ ГАРАНТИЙ; даже без неявной гарантии ТОВАРНОГО ВИДА или ПРИГОДНОСТИ ДЛЯ ОПРЕДЕЛЁННЫХ ЦЕЛЕЙ. Подробнее см. Стандартную общественную лицензию GNU:</translation>
    </message>
    <message>
        <source>Conflict copies</source>
        <translation>Конфликтные копии</translation>
    </message>
    <message>
        <source>A sync tool left copies of files that were changed on two machines at once.</source>
        <translation>Программа синхронизации оставила копии файлов, изменённых на двух машинах одновременно.</translation>
    </message>
    <message>
        <source>the open note could not be saved</source>
        <translation>открытую запись не удалось сохранить</translation>
    </message>
    <message>
        <source>&amp;Import</source>
        <translation>&amp;Импорт</translation>
    </message>
    <message>
        <source>&amp;CherryTree document...</source>
        <translation>Документ &amp;CherryTree...</translation>
    </message>
    <message>
        <source>&amp;Zim notebook...</source>
        <translation>Блокнот &amp;Zim...</translation>
    </message>
    <message>
        <source>&amp;Markdown folder...</source>
        <translation>Папка &amp;Markdown...</translation>
    </message>
    <message>
        <source>&amp;HTML files...</source>
        <translation>Файлы &amp;HTML...</translation>
    </message>
</context>
<context>
    <name>MarkdownImporter</name>
    <message>
        <source>%1 is no folder.</source>
        <translation>%1 — не папка.</translation>
    </message>
    <message>
        <source>it leads outside the folder being imported</source>
        <translation>оно ведёт за пределы импортируемой папки</translation>
    </message>
    <message>
        <source>nested too deep; its notes are a level up</source>
        <translation>слишком глубокая вложенность; её записи перенесены на уровень выше</translation>
    </message>
    <message>
        <source>only Markdown files and their pictures are imported</source>
        <translation>импортируются только файлы Markdown и их картинки</translation>
    </message>
    <message>
        <source>the file is larger than a note can hold</source>
        <translation>файл больше, чем может вместить запись</translation>
    </message>
    <message>
        <source>%1 could not be read: %2</source>
        <translation>Не удалось прочитать %1: %2</translation>
    </message>
</context>
<context>
    <name>Merger</name>
    <message>
        <source>Branch %1: its id was handed out elsewhere too; it has a new one here.</source>
        <translation>Ветка %1: её идентификатор выдан и в другом месте; здесь она получила новый.</translation>
    </message>
    <message>
        <source>Note %1: its id was handed out elsewhere too; it has a new one here.</source>
        <translation>Запись %1: её идентификатор выдан и в другом месте; здесь она получила новый.</translation>
    </message>
    <message>
        <source>Note %1: its directory was handed out elsewhere too; it has a new one here.</source>
        <translation>Запись %1: её каталог выдан и в другом месте; здесь она получила новый.</translation>
    </message>
    <message>
        <source>Deleted elsewhere: note %1</source>
        <translation>Удалена в другом месте: запись %1</translation>
    </message>
    <message>
        <source>Note %1: deleted elsewhere, kept because it was changed here.</source>
        <translation>Запись %1: удалена в другом месте, но оставлена, потому что изменена здесь.</translation>
    </message>
    <message>
        <source>Note %1: deleted here, kept because it was changed elsewhere.</source>
        <translation>Запись %1: удалена здесь, но оставлена, потому что изменена в другом месте.</translation>
    </message>
    <message>
        <source>Added elsewhere: note %1</source>
        <translation>Добавлена в другом месте: запись %1</translation>
    </message>
    <message>
        <source>Note %1: changed here and elsewhere; the version from elsewhere is kept as %2.</source>
        <translation>Запись %1: изменена и здесь, и в другом месте; версия из другого места сохранена как %2.</translation>
    </message>
    <message>
        <source>Branch %1 was renamed here and elsewhere (to %2); the name given here is kept.</source>
        <translation>Ветка %1 переименована и здесь, и в другом месте (в %2); оставлено имя, данное здесь.</translation>
    </message>
    <message>
        <source>Added elsewhere: branch %1</source>
        <translation>Добавлена в другом месте: ветка %1</translation>
    </message>
    <message>
        <source>Branch %1: deleted elsewhere, kept because something in it was changed here.</source>
        <translation>Ветка %1: удалена в другом месте, но оставлена, потому что в ней что-то изменено здесь.</translation>
    </message>
    <message>
        <source>Branch %1: deleted here, kept because something in it was changed elsewhere.</source>
        <translation>Ветка %1: удалена здесь, но оставлена, потому что в ней что-то изменено в другом месте.</translation>
    </message>
    <message>
        <source>Deleted elsewhere: branch %1</source>
        <translation>Удалена в другом месте: ветка %1</translation>
    </message>
</context>
<context>
    <name>MetaEditor</name>
    <message>
        <source>&lt;B&gt;Url:&lt;/B&gt; </source>
        <translation>&lt;B&gt;URL:&lt;/B&gt; </translation>
    </message>
    <message>
        <source>&lt;B&gt;Tags:&lt;/B&gt; </source>
        <translation>&lt;B&gt;Метки:&lt;/B&gt; </translation>
    </message>
    <message>
        <source>(untitled)</source>
        <translation>(без названия)</translation>
    </message>
    <message>
        <source>Linked from:</source>
        <translation>Ссылаются:</translation>
    </message>
</context>
<context>
    <name>MoveToBranchDialog</name>
    <message>
        <source>Move to branch</source>
        <translation>Переместить в ветку</translation>
    </message>
    <message>
        <source>Branches</source>
        <translation>Ветки</translation>
    </message>
    <message>
        <source>To the &amp;top level</source>
        <translation>На &amp;верхний уровень</translation>
    </message>
    <message>
        <source>To the top level</source>
        <translation>На верхний уровень</translation>
    </message>
    <message>
        <source>Move</source>
        <translation>Переместить</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Please select the item to move to.</source>
        <translation>Выберите ветку, в которую нужно переместить.</translation>
    </message>
    <message>
        <source>An item can not be moved into itself or into one of its sub items.</source>
        <translation>Ветку нельзя переместить в неё саму или в одну из её подветок.</translation>
    </message>
    <message>
        <source>Unavailable action</source>
        <translation>Действие недоступно</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>ОК</translation>
    </message>
</context>
<context>
    <name>NoteChoiceModel</name>
    <message>
        <source>Title</source>
        <translation>Название</translation>
    </message>
    <message>
        <source>Branch</source>
        <translation>Ветка</translation>
    </message>
</context>
<context>
    <name>NoteLink</name>
    <message>
        <source>This link names no note: %1</source>
        <translation>Эта ссылка не указывает на запись: %1</translation>
    </message>
    <message>
        <source>Links to files are not opened from notes: %1</source>
        <translation>Ссылки на файлы из записей не открываются: %1</translation>
    </message>
    <message>
        <source>Script links are never opened: %1</source>
        <translation>Ссылки-сценарии никогда не открываются: %1</translation>
    </message>
    <message>
        <source>Only web, mail and note links are opened; this one is not: %1</source>
        <translation>Открываются только веб-ссылки, почтовые адреса и ссылки на записи; эта ссылка не открывается: %1</translation>
    </message>
</context>
<context>
    <name>NoteLinkDialog</name>
    <message>
        <source>Link to note</source>
        <translation>Ссылка на запись</translation>
    </message>
    <message>
        <source>Words of the title</source>
        <translation>Слова из названия</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>Фильтр</translation>
    </message>
    <message>
        <source>Notes</source>
        <translation>Записи</translation>
    </message>
    <message>
        <source>&amp;Find a note:</source>
        <translation>&amp;Найти запись:</translation>
    </message>
</context>
<context>
    <name>NoteLinkNavigator</name>
    <message>
        <source>Back</source>
        <translation>Назад</translation>
    </message>
    <message>
        <source>Alt+Left</source>
        <translation>Alt+Left</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>Вперёд</translation>
    </message>
    <message>
        <source>Alt+Right</source>
        <translation>Alt+Right</translation>
    </message>
    <message>
        <source>The linked note was deleted; it is in the trash.</source>
        <translation>Запись, на которую ведёт ссылка, удалена; она в корзине.</translation>
    </message>
    <message>
        <source>Deleted note</source>
        <translation>Удалённая запись</translation>
    </message>
    <message>
        <source>The linked note was deleted and is in the trash. Open the Trash window to restore it?</source>
        <translation>Запись, на которую ведёт ссылка, удалена и лежит в корзине. Открыть окно корзины, чтобы восстановить её?</translation>
    </message>
    <message>
        <source>The linked note no longer exists.</source>
        <translation>Записи, на которую ведёт ссылка, больше нет.</translation>
    </message>
    <message>
        <source>No later note to go forward to.</source>
        <translation>Дальше записей нет.</translation>
    </message>
    <message>
        <source>No earlier note to go back to.</source>
        <translation>Раньше записей нет.</translation>
    </message>
</context>
<context>
    <name>NotePrintout</name>
    <message>
        <source>Tags: </source>
        <translation>Метки: </translation>
    </message>
    <message>
        <source>note</source>
        <translation>заметка</translation>
    </message>
    <message>
        <source>URL: </source>
        <translation>URL: </translation>
    </message>
    <message>
        <source>Created: </source>
        <translation>Создано: </translation>
    </message>
</context>
<context>
    <name>NoteShapeCheck</name>
    <message>
        <source>This note is too large to be shown as formatted text.</source>
        <translation>Эта запись слишком велика, чтобы показать её как форматированный текст.</translation>
    </message>
    <message>
        <source>This note has a paragraph too long to be shown as formatted text.</source>
        <translation>В этой записи слишком длинный абзац, чтобы показать её как форматированный текст.</translation>
    </message>
    <message>
        <source>This note nests tables or lists too deeply to be shown as formatted text.</source>
        <translation>В этой записи таблицы или списки вложены слишком глубоко, чтобы показать её как форматированный текст.</translation>
    </message>
    <message>
        <source>This note nests its formatting too deeply to be shown as formatted text.</source>
        <translation>В этой записи оформление вложено слишком глубоко, чтобы показать её как форматированный текст.</translation>
    </message>
    <message>
        <source>This note has too many pictures to be shown as formatted text.</source>
        <translation>В этой записи слишком много картинок, чтобы показать её как форматированный текст.</translation>
    </message>
    <message>
        <source>This note has too many lines to be shown as formatted text.</source>
        <translation>В этой записи слишком много строк, чтобы показать её как форматированный текст.</translation>
    </message>
    <message>
        <source>This note has too many table cells to be shown as formatted text.</source>
        <translation>В этой записи слишком много ячеек таблиц, чтобы показать её как форматированный текст.</translation>
    </message>
</context>
<context>
    <name>PrintPreview</name>
    <message>
        <source>Folvara - Print Preview</source>
        <translation>Folvara - Предварительный просмотр</translation>
    </message>
    <message>
        <source>&amp;Print...</source>
        <translation>&amp;Печать...</translation>
    </message>
    <message>
        <source>Page Setup...</source>
        <translation>Параметры страницы...</translation>
    </message>
    <message>
        <source>Zoom In</source>
        <translation>Увеличить</translation>
    </message>
    <message>
        <source>Zoom Out</source>
        <translation>Уменьшить</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Закрыть</translation>
    </message>
</context>
<context>
    <name>ProgramRestarter</name>
    <message>
        <source>Warning</source>
        <translation>Предупреждение</translation>
    </message>
    <message>
        <source>The program will have to be restarted for changes to take effect.</source>
        <translation>Чтобы изменения вступили в силу, программу нужно перезапустить.</translation>
    </message>
    <message>
        <source>Restart now? The notes and the base are saved first. Cancel leaves these settings as they were.</source>
        <translation>Перезапустить сейчас? Сначала будут сохранены записи и база. «Отмена» оставит эти настройки прежними.</translation>
    </message>
    <message>
        <source>Restart now</source>
        <translation>Перезапустить</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Settings not changed</source>
        <translation>Настройки не изменены</translation>
    </message>
    <message>
        <source>The program was not restarted, so the data directory and the language stay as they were.</source>
        <translation>Программа не была перезапущена, поэтому каталог данных и язык остались прежними.</translation>
    </message>
    <message>
        <source>Settings not saved</source>
        <translation>Настройки не сохранены</translation>
    </message>
    <message>
        <source>The settings could not be saved to the file
%1
The program goes on with the data directory and the language it has.</source>
        <translation>Не удалось сохранить настройки в файл
%1
Программа продолжает работу с прежними каталогом данных и языком.</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>Перезапуск</translation>
    </message>
    <message>
        <source>The program could not be started again. Start it yourself: the settings are saved.</source>
        <translation>Не удалось снова запустить программу. Запустите её сами: настройки сохранены.</translation>
    </message>
</context>
<context>
    <name>QDomParser</name>
    <message>
        <source>Unexpected token</source>
        <translation>Непредвиденная лексема</translation>
    </message>
    <message>
        <source>Multiple DTD sections are not allowed</source>
        <translation>Допускается только один раздел DTD</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>The previous version could not be kept in the trash.</source>
        <translation>Не удалось сохранить предыдущую версию в корзине.</translation>
    </message>
    <message>
        <source>The picture could not be encoded.</source>
        <translation>Не удалось закодировать картинку.</translation>
    </message>
    <message>
        <source>The description is no trash description of this program.</source>
        <translation>Это описание не является описанием корзины этой программы.</translation>
    </message>
    <message>
        <source>The description names no known kind of entry.</source>
        <translation>В описании указан неизвестный вид записи корзины.</translation>
    </message>
    <message>
        <source>The description is broken.</source>
        <translation>Описание повреждено.</translation>
    </message>
    <message>
        <source>Parse error at line %1, column %2:
%3</source>
        <translation>Ошибка разбора в строке %1, столбце %2:
%3</translation>
    </message>
</context>
<context>
    <name>RecordTableData</name>
    <message>
        <source>its pictures could not be written</source>
        <translation>не удалось записать её рисунки</translation>
    </message>
</context>
<context>
    <name>RecordTableScreen</name>
    <message>
        <source>Add note</source>
        <translation>Добавить заметку</translation>
    </message>
    <message>
        <source>Add a new note</source>
        <translation>Добавить новую заметку</translation>
    </message>
    <message>
        <source>Add note before</source>
        <translation>Добавить заметку выше</translation>
    </message>
    <message>
        <source>Add a note before selected</source>
        <translation>Добавить заметку перед выбранной</translation>
    </message>
    <message>
        <source>Add note after</source>
        <translation>Добавить заметку ниже</translation>
    </message>
    <message>
        <source>Add a note after selected</source>
        <translation>Добавить заметку после выбранной</translation>
    </message>
    <message>
        <source>Edit properties (name, author, tags...)</source>
        <translation>Изменить свойства (заголовок, автор, метки...)</translation>
    </message>
    <message>
        <source>Edit note properties (name, author, tags...)</source>
        <translation>Изменить свойства заметки (заголовок, автор, метки...)</translation>
    </message>
    <message>
        <source>Delete note(s)</source>
        <translation>Удалить заметки</translation>
    </message>
    <message>
        <source>&amp;Cut note(s)</source>
        <translation>Вы&amp;резать заметки</translation>
    </message>
    <message>
        <source>Cut notes(s) to clipboard</source>
        <translation>Вырезать заметки в буфер обмена</translation>
    </message>
    <message>
        <source>&amp;Copy note(s)</source>
        <translation>&amp;Копировать заметки</translation>
    </message>
    <message>
        <source>Copy note(s) to clipboard</source>
        <translation>Копировать заметки в буфер обмена</translation>
    </message>
    <message>
        <source>&amp;Paste note(s)</source>
        <translation>Вст&amp;авить заметки</translation>
    </message>
    <message>
        <source>Paste note(s) from clipboard</source>
        <translation>Вставить заметки из буфера обмена</translation>
    </message>
    <message>
        <source>&amp;Move Up</source>
        <translation>Переместить &amp;вверх</translation>
    </message>
    <message>
        <source>Move note up</source>
        <translation>Переместить заметку вверх</translation>
    </message>
    <message>
        <source>&amp;Move Down</source>
        <translation>Переместить в&amp;низ</translation>
    </message>
    <message>
        <source>Move note down</source>
        <translation>Переместить заметку вниз</translation>
    </message>
    <message>
        <source>Find in base</source>
        <translation>Найти в базе</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Удалить</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>This note names a directory or file outside its own directory: its text is not opened.</source>
        <translation>Эта запись указывает на каталог или файл вне своего каталога: её текст не открыт.</translation>
    </message>
    <message>
        <source>The text file of this note is missing.</source>
        <translation>Файл с текстом этой записи отсутствует.</translation>
    </message>
    <message>
        <source>Note not saved</source>
        <translation>Запись не сохранена</translation>
    </message>
    <message>
        <source>The note &quot;%1&quot; could not be written into the directory
%2</source>
        <translation>Не удалось записать запись «%1» в каталог
%2</translation>
    </message>
    <message>
        <source>Delete the note &quot;%1&quot;?</source>
        <translation>Удалить заметку «%1»?</translation>
    </message>
    <message>
        <source>Delete %1 notes?</source>
        <translation>Удалить заметки (%1)?</translation>
    </message>
    <message>
        <source>Another note names the same directory %1: this note is shown read-only.</source>
        <translation>Другая заметка указывает на тот же каталог %1: эта заметка показана только для чтения.</translation>
    </message>
    <message>
        <source>Note not deleted</source>
        <translation>Заметка не удалена</translation>
    </message>
    <message>
        <source>The files of the note can not be moved into the trash:
%1

Nothing was deleted.</source>
        <translation>Файлы заметки невозможно переместить в корзину:
%1

Ничего не удалено.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>Notes kept</source>
        <translation>Заметки сохранены</translation>
    </message>
    <message>
        <source>The trash did not take the files of these notes, so they are kept:</source>
        <translation>Корзина не приняла файлы этих заметок, поэтому они сохранены:</translation>
    </message>
    <message>
        <source>Notes not pasted</source>
        <translation>Заметки не вставлены</translation>
    </message>
    <message>
        <source>These notes could not be written into %1, so none was pasted. They stay on the clipboard for another try.</source>
        <translation>Эти заметки не удалось записать в %1, поэтому ни одна не вставлена. Они остаются в буфере обмена для новой попытки.</translation>
    </message>
    <message>
        <source>Move to branch...</source>
        <translation>Переместить в ветку...</translation>
    </message>
    <message>
        <source>Move the selected notes to another branch</source>
        <translation>Переместить выбранные заметки в другую ветку</translation>
    </message>
    <message>
        <source>Move the note &quot;%1&quot; to the item:</source>
        <translation>Переместить заметку «%1» в ветку:</translation>
    </message>
    <message>
        <source>Move %1 notes to the item:</source>
        <translation>Переместить заметки (%1) в ветку:</translation>
    </message>
    <message>
        <source>Earlier versions...</source>
        <translation>Прежние версии...</translation>
    </message>
    <message>
        <source>Show the earlier texts of the note in the trash</source>
        <translation>Показать прежние тексты записи в корзине</translation>
    </message>
    <message>
        <source>Notes</source>
        <translation>Заметки</translation>
    </message>
</context>
<context>
    <name>RecoveryDialog</name>
    <message>
        <source>Recovered</source>
        <translation>Восстановленное</translation>
    </message>
    <message>
        <source>Recovered notes</source>
        <translation>Восстановленные записи</translation>
    </message>
    <message>
        <source>Folvara did not end normally last time. The texts of these notes were kept as they were being typed. Restore puts them into their notes (the saved text goes to the trash); Discard drops them; Keep for later asks again at the next start.</source>
        <translation>В прошлый раз Folvara завершилась некорректно. Тексты этих записей были сохранены в том виде, в каком их набирали. «Восстановить» вернёт их в записи (сохранённый текст уйдёт в корзину); «Отбросить» удалит их; «Оставить на потом» спросит снова при следующем запуске.</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Запись</translation>
    </message>
    <message>
        <source>Branch</source>
        <translation>Ветка</translation>
    </message>
    <message>
        <source>Typed until</source>
        <translation>Набрано до</translation>
    </message>
    <message>
        <source>&amp;Restore</source>
        <translation>&amp;Восстановить</translation>
    </message>
    <message>
        <source>&amp;Discard</source>
        <translation>&amp;Отбросить</translation>
    </message>
    <message>
        <source>&amp;Keep for later</source>
        <translation>Оставить на &amp;Оставить на потомamp;потом</translation>
    </message>
    <message>
        <source>The text of the note &quot;%1&quot; could not be restored: %2
Its recovery copy is kept.</source>
        <translation>Текст записи «%1» не удалось восстановить: %2
Её копия для восстановления сохранена.</translation>
    </message>
    <message>
        <source>the picture %1 cannot be written</source>
        <translation>невозможно записать картинку %1</translation>
    </message>
    <message>
        <source>the file %1 cannot be written</source>
        <translation>невозможно записать файл %1</translation>
    </message>
    <message>
        <source>the saved text of %1 cannot be kept in the trash</source>
        <translation>невозможно сохранить в корзине прежний текст %1</translation>
    </message>
    <message>
        <source>a new note for it cannot be written</source>
        <translation>невозможно записать для него новую запись</translation>
    </message>
    <message>
        <source>the base file cannot be written</source>
        <translation>невозможно записать файл базы</translation>
    </message>
</context>
<context>
    <name>SearchProgress</name>
    <message>
        <source>Find in base</source>
        <translation>Найти в базе</translation>
    </message>
    <message>
        <source>Search...</source>
        <translation>Поиск...</translation>
    </message>
</context>
<context>
    <name>SettingsWriteReporter</name>
    <message>
        <source>Settings not saved</source>
        <translation>Настройки не сохранены</translation>
    </message>
    <message>
        <source>The settings could not be saved to the file
%1

The program keeps them; the next change and Quit try again.</source>
        <translation>Не удалось сохранить настройки в файл
%1

Программа хранит их; следующее изменение и выход из программы попробуют снова.</translation>
    </message>
</context>
<context>
    <name>SpellChecker</name>
    <message>
        <source>No spelling dictionary is installed: spell checking is off.</source>
        <translation>Не установлен ни один орфографический словарь: проверка орфографии выключена.</translation>
    </message>
    <message>
        <source>The spelling dictionary %1 is not installed: spell checking is off.</source>
        <translation>Орфографический словарь %1 не установлен: проверка орфографии выключена.</translation>
    </message>
</context>
<context>
    <name>SpellMarker</name>
    <message>
        <source>No suggestions</source>
        <translation>Нет вариантов</translation>
    </message>
    <message>
        <source>Add to dictionary</source>
        <translation>Добавить в словарь</translation>
    </message>
    <message>
        <source>Word not added</source>
        <translation>Слово не добавлено</translation>
    </message>
    <message>
        <source>The word could not be added to the personal dictionary:
%1</source>
        <translation>Не удалось добавить слово в личный словарь:
%1</translation>
    </message>
    <message>
        <source>Ignore</source>
        <translation>Пропустить</translation>
    </message>
</context>
<context>
    <name>SyncConflictIntake</name>
    <message>
        <source>The conflict copy %1 could not be moved to the trash; it stays where it is.</source>
        <translation>Конфликтную копию %1 не удалось переместить в корзину; она остаётся на месте.</translation>
    </message>
    <message>
        <source>A sync tool left the conflict copy %1 of the base file. Its branches and notes were not merged; it stays where it is.</source>
        <translation>Программа синхронизации оставила конфликтную копию %1 файла базы. Её ветки и записи не были объединены с базой; копия остаётся на месте.</translation>
    </message>
    <message>
        <source>The conflict copy %1 of the base file could not be merged: %2. It stays where it is.</source>
        <translation>Конфликтную копию %1 файла базы не удалось объединить с базой: %2. Она остаётся на месте.</translation>
    </message>
    <message>
        <source>The conflict copy %1 of the base file was merged: %2</source>
        <translation>Конфликтная копия %1 файла базы объединена с базой: %2</translation>
    </message>
    <message>
        <source>The conflict copy %1 belongs to no note of the base; it stays where it is.</source>
        <translation>Конфликтная копия %1 не относится ни к одной записи базы; она остаётся на месте.</translation>
    </message>
    <message>
        <source>The conflict copy %1 in the directory of the note &quot;%2&quot; is no copy of its text; it stays where it is.</source>
        <translation>Конфликтная копия %1 в каталоге записи «%2» не является копией её текста; она остаётся на месте.</translation>
    </message>
    <message>
        <source>The conflict copy %1 was already in the base as the note &quot;%2&quot;; it went to the trash.</source>
        <translation>Конфликтная копия %1 уже была в базе как запись «%2»; она перемещена в корзину.</translation>
    </message>
    <message>
        <source>The conflict copy %1 could not be read: %2. It stays where it is.</source>
        <translation>Конфликтную копию %1 не удалось прочитать: %2. Она остаётся на месте.</translation>
    </message>
    <message>
        <source>%1 (conflict copy)</source>
        <translation>%1 (конфликтная копия)</translation>
    </message>
    <message>
        <source>The conflict copy %1 could not be written as a note: %2. It stays where it is.</source>
        <translation>Конфликтную копию %1 не удалось записать как запись: %2. Она остаётся на месте.</translation>
    </message>
    <message>
        <source>The conflict copy %1 could not be taken in: the base file could not be saved. It stays where it is.</source>
        <translation>Конфликтную копию %1 не удалось принять: файл базы не удалось сохранить. Она остаётся на месте.</translation>
    </message>
    <message>
        <source>The conflict copy %1 of the note &quot;%2&quot; became the note &quot;%3&quot; beside it.</source>
        <translation>Конфликтная копия %1 записи «%2» стала записью «%3» рядом с ней.</translation>
    </message>
    <message>
        <source>the directory of a note could not be copied</source>
        <translation>каталог записи не удалось скопировать</translation>
    </message>
    <message>
        <source>the base file could not be saved</source>
        <translation>файл базы не удалось сохранить</translation>
    </message>
    <message>
        <source>it held nothing the base did not have.</source>
        <translation>в ней не было ничего, чего нет в базе.</translation>
    </message>
</context>
<context>
    <name>Trash</name>
    <message>
        <source>The file %1 can not be moved into the trash directory %2.</source>
        <translation>Файл %1 невозможно переместить в каталог корзины %2.</translation>
    </message>
    <message>
        <source>The trash directory %1 is missing.</source>
        <translation>Каталог корзины %1 отсутствует.</translation>
    </message>
    <message>
        <source>The trash directory %1 does not take files.</source>
        <translation>Каталог корзины %1 не принимает файлы.</translation>
    </message>
    <message>
        <source>The files of the directory %1 can not be moved.</source>
        <translation>Файлы каталога %1 невозможно переместить.</translation>
    </message>
    <message>
        <source>The file %1 can not be moved.</source>
        <translation>Файл %1 невозможно переместить.</translation>
    </message>
</context>
<context>
    <name>TrashArchive</name>
    <message>
        <source>The description names a file outside the trash: %1</source>
        <translation>Описание указывает на файл вне корзины: %1</translation>
    </message>
    <message>
        <source>The text of the note is no longer in the trash.</source>
        <translation>Текста записи в корзине больше нет.</translation>
    </message>
    <message>
        <source>The note &quot;%1&quot; could not be written: %2</source>
        <translation>Не удалось записать запись «%1»: %2</translation>
    </message>
    <message>
        <source>There is no branch to restore the note into.</source>
        <translation>Нет ветки, в которую можно восстановить запись.</translation>
    </message>
    <message>
        <source>The note of this text is no longer in the base.</source>
        <translation>Записи этого текста в базе больше нет.</translation>
    </message>
    <message>
        <source>The note has no directory of its own.</source>
        <translation>У записи нет собственного каталога.</translation>
    </message>
    <message>
        <source>The text could not be written: %1</source>
        <translation>Не удалось записать текст: %1</translation>
    </message>
    <message>
        <source>The base file could not be written; nothing was restored.</source>
        <translation>Не удалось записать файл базы; ничего не восстановлено.</translation>
    </message>
    <message>
        <source>The files could not be written: %1</source>
        <translation>Не удалось записать файлы: %1</translation>
    </message>
</context>
<context>
    <name>TrashListModel</name>
    <message>
        <source>Note</source>
        <translation>Запись</translation>
    </message>
    <message>
        <source>Branch</source>
        <translation>Ветка</translation>
    </message>
    <message>
        <source>Earlier text</source>
        <translation>Прежний текст</translation>
    </message>
    <message>
        <source>What</source>
        <translation>Что</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Заголовок</translation>
    </message>
    <message>
        <source>From</source>
        <translation>Откуда</translation>
    </message>
    <message>
        <source>When</source>
        <translation>Когда</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Размер</translation>
    </message>
</context>
<context>
    <name>TrashWindow</name>
    <message>
        <source>Trash</source>
        <translation>Корзина</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>Фильтр</translation>
    </message>
    <message>
        <source>Show all</source>
        <translation>Показать всё</translation>
    </message>
    <message>
        <source>Trash entries</source>
        <translation>Содержимое корзины</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Просмотр</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Восстановить</translation>
    </message>
    <message>
        <source>Restore as new note</source>
        <translation>Восстановить как новую запись</translation>
    </message>
    <message>
        <source>Delete for good</source>
        <translation>Удалить навсегда</translation>
    </message>
    <message>
        <source>Empty trash</source>
        <translation>Очистить корзину</translation>
    </message>
    <message>
        <source>Earlier texts of &quot;%1&quot;</source>
        <translation>Прежние тексты записи «%1»</translation>
    </message>
    <message>
        <source>The note has no earlier texts in the trash.</source>
        <translation>В корзине нет прежних текстов этой записи.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; could not be restored.</source>
        <translation>Не удалось восстановить «%1».</translation>
    </message>
    <message>
        <source>The branch &quot;%1&quot; was restored at the top of the tree.</source>
        <translation>Ветка «%1» восстановлена в корне дерева.</translation>
    </message>
    <message>
        <source>The branch &quot;%1&quot; was restored into &quot;%2&quot;.</source>
        <translation>Ветка «%1» восстановлена в «%2».</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was restored into &quot;%2&quot;.</source>
        <translation>«%1» восстановлена в ветку «%2».</translation>
    </message>
    <message>
        <source>Delete &quot;%1&quot; for good? It cannot be restored afterwards.</source>
        <translation>Удалить «%1» навсегда? Восстановить это потом будет нельзя.</translation>
    </message>
    <message>
        <source>Delete everything in the trash for good?

Entries: %1, together %2. They cannot be restored afterwards.</source>
        <translation>Удалить навсегда всё содержимое корзины?

Записей: %1, всего %2. Восстановить их потом будет нельзя.</translation>
    </message>
</context>
<context>
    <name>TreeScreen</name>
    <message>
        <source>Expand all sub items</source>
        <translation>Развернуть все подветки</translation>
    </message>
    <message>
        <source>Collapse all sub items</source>
        <translation>Свернуть все подветки</translation>
    </message>
    <message>
        <source>Move item up</source>
        <translation>Переместить ветку вверх</translation>
    </message>
    <message>
        <source>Move item down</source>
        <translation>Переместить ветку вниз</translation>
    </message>
    <message>
        <source>Insert a new sub item</source>
        <translation>Добавить подветку</translation>
    </message>
    <message>
        <source>Insert a new sub item into selected</source>
        <translation>Добавить подветку в выбранную ветку</translation>
    </message>
    <message>
        <source>Insert a new sibling item</source>
        <translation>Добавить ветку того же уровня</translation>
    </message>
    <message>
        <source>Insert a new sibling item after selected</source>
        <translation>Добавить ветку того же уровня после выбранной</translation>
    </message>
    <message>
        <source>Edit item name</source>
        <translation>Переименовать ветку</translation>
    </message>
    <message>
        <source>Edit name of selected item</source>
        <translation>Изменить название выбранной ветки</translation>
    </message>
    <message>
        <source>Delete item</source>
        <translation>Удалить ветку</translation>
    </message>
    <message>
        <source>Delete selected item and all sub items</source>
        <translation>Удалить выбранную ветку со всеми подветками</translation>
    </message>
    <message>
        <source>Cut item</source>
        <translation>Вырезать ветку</translation>
    </message>
    <message>
        <source>Cut item including sub items</source>
        <translation>Вырезать ветку вместе с подветками</translation>
    </message>
    <message>
        <source>Copy item</source>
        <translation>Копировать ветку</translation>
    </message>
    <message>
        <source>Copy item including sub items</source>
        <translation>Копировать ветку вместе с подветками</translation>
    </message>
    <message>
        <source>Paste item</source>
        <translation>Вставить ветку</translation>
    </message>
    <message>
        <source>Paste sibling item after selected</source>
        <translation>Вставить ветку того же уровня после выбранной</translation>
    </message>
    <message>
        <source>Paste as sub item</source>
        <translation>Вставить как подветку</translation>
    </message>
    <message>
        <source>Paste item as sub item for selected</source>
        <translation>Вставить ветку как подветку выбранной</translation>
    </message>
    <message>
        <source> items.
Please select single item for moving.</source>
        <translation>.
Для перемещения выберите одну ветку.</translation>
    </message>
    <message>
        <source>Rename me</source>
        <translation>Переименуйте меня</translation>
    </message>
    <message>
        <source>Unavailable action</source>
        <translation>Действие недоступно</translation>
    </message>
    <message>
        <source>You&apos;ve selected </source>
        <translation>Выбрано веток: </translation>
    </message>
    <message>
        <source>OK</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source> items.
Please select single item for enabling insert operation.</source>
        <translation>.
Для вставки выберите одну ветку.</translation>
    </message>
    <message>
        <source>Create new item</source>
        <translation>Новая ветка</translation>
    </message>
    <message>
        <source>Item name:</source>
        <translation>Название ветки:</translation>
    </message>
    <message>
        <source>Create new sub item</source>
        <translation>Новая подветка</translation>
    </message>
    <message>
        <source>Sub item name:</source>
        <translation>Название подветки:</translation>
    </message>
    <message>
        <source>Base not saved</source>
        <translation>База не сохранена</translation>
    </message>
    <message>
        <source>The base file could not be saved:
%1

%2

The tree stays as shown; the next change or Quit tries again.</source>
        <translation>Не удалось сохранить файл базы:
%1

%2

Дерево остаётся как показано; при следующем изменении или выходе будет новая попытка.</translation>
    </message>
    <message>
        <source> items.
Please select single item for enabling edit operation.</source>
        <translation>.
Для переименования выберите одну ветку.</translation>
    </message>
    <message>
        <source> items.
Please select single item for enabling paste operation.</source>
        <translation>.
Для вставки из буфера выберите одну ветку.</translation>
    </message>
    <message>
        <source>Please select a single item for copy.</source>
        <translation>Для копирования выберите одну ветку.</translation>
    </message>
    <message>
        <source>Are you sure you wish to cut item &lt;b&gt;</source>
        <translation>Вы действительно хотите вырезать ветку &lt;b&gt;</translation>
    </message>
    <message>
        <source>&lt;/b&gt; and all sub items?</source>
        <translation>&lt;/b&gt; со всеми подветками?</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Вырезать</translation>
    </message>
    <message>
        <source>Delete item(s)</source>
        <translation>Удаление веток</translation>
    </message>
    <message>
        <source>Are you sure you wish to delete item(s) &lt;b&gt;</source>
        <translation>Вы действительно хотите удалить ветки &lt;b&gt;</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Удалить</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>the note has no directory of its own</source>
        <translation>у заметки нет собственного каталога</translation>
    </message>
    <message>
        <source>the directory %1 is missing</source>
        <translation>каталог %1 отсутствует</translation>
    </message>
    <message>
        <source>the file %1 can not be read</source>
        <translation>файл %1 не читается</translation>
    </message>
    <message>
        <source>Cannot copy item</source>
        <translation>Не удалось скопировать ветку</translation>
    </message>
    <message>
        <source>The note &quot;%1&quot; of the item &quot;%2&quot; can not be read: %3.
The item stays where it is and nothing was copied.</source>
        <translation>Заметку «%1» из ветки «%2» не удалось прочитать: %3.
Ветка осталась на месте, ничего не скопировано.</translation>
    </message>
    <message>
        <source>Item not deleted</source>
        <translation>Ветка не удалена</translation>
    </message>
    <message>
        <source>The files of the item can not be moved into the trash:
%1

Nothing was deleted.</source>
        <translation>Файлы ветки невозможно переместить в корзину:
%1

Ничего не удалено.</translation>
    </message>
    <message>
        <source>Item not pasted</source>
        <translation>Ветка не вставлена</translation>
    </message>
    <message>
        <source>These notes could not be written into %1, so nothing of the item was pasted. It stays on the clipboard for another try.</source>
        <translation>Эти заметки не удалось записать в %1, поэтому ничего из ветки не вставлено. Она остаётся в буфере обмена для новой попытки.</translation>
    </message>
    <message>
        <source>Move to branch...</source>
        <translation>Переместить в ветку...</translation>
    </message>
    <message>
        <source>Move the item with its sub items and notes to another place</source>
        <translation>Переместить ветку с подветками и заметками в другое место</translation>
    </message>
    <message>
        <source>Move the item &quot;%1&quot; with its sub items and notes to:</source>
        <translation>Переместить ветку «%1» с подветками и заметками в:</translation>
    </message>
    <message>
        <source>An item can not be moved into itself or into one of its sub items.</source>
        <translation>Ветку нельзя переместить в неё саму или в одну из её подветок.</translation>
    </message>
    <message>
        <source>&quot;%1&quot;: %2</source>
        <translation>«%1»: %2</translation>
    </message>
    <message>
        <source>&quot;%1&quot; (notes already in the trash: %2): %3</source>
        <translation>«%1» (заметок уже в корзине: %2): %3</translation>
    </message>
    <message>
        <source>Items kept</source>
        <translation>Ветки сохранены</translation>
    </message>
    <message>
        <source>The trash did not take all the files of these items, so they are kept, with every note whose files are still in the base directory:</source>
        <translation>Корзина приняла не все файлы этих веток, поэтому они сохранены со всеми заметками, чьи файлы ещё в каталоге базы:</translation>
    </message>
    <message>
        <source>Branches</source>
        <translation>Ветки</translation>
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
        <source>Parse error in file %1 at line %2, column %3:
%4</source>
        <translation>Ошибка разбора файла %1 в строке %2, столбце %3:
%4</translation>
    </message>
</context>
<context>
    <name>ZimImporter</name>
    <message>
        <source>%1 is no Zim notebook: it has no notebook.zim.</source>
        <translation>%1 — не блокнот Zim: в нём нет notebook.zim.</translation>
    </message>
    <message>
        <source>it leads outside the notebook</source>
        <translation>оно ведёт за пределы блокнота</translation>
    </message>
    <message>
        <source>attachments are not carried</source>
        <translation>вложения не переносятся</translation>
    </message>
    <message>
        <source>files beside the pages are not carried</source>
        <translation>файлы рядом со страницами не переносятся</translation>
    </message>
    <message>
        <source>the page is larger than a note can hold</source>
        <translation>страница больше, чем может вместить запись</translation>
    </message>
    <message>
        <source>nested too deep; its pages are a level up</source>
        <translation>слишком глубокая вложенность; её страницы перенесены на уровень выше</translation>
    </message>
    <message>
        <source>%1 could not be read: %2</source>
        <translation>Не удалось прочитать %1: %2</translation>
    </message>
    <message>
        <source>the formatting</source>
        <translation>оформление</translation>
    </message>
    <message>
        <source>the page is too long to format; it is plain text</source>
        <translation>страница слишком длинна для оформления; она простым текстом</translation>
    </message>
    <message>
        <source>attachment %1</source>
        <translation>вложение %1</translation>
    </message>
    <message>
        <source>the page does not show it</source>
        <translation>страница его не показывает</translation>
    </message>
    <message>
        <source>link to %1</source>
        <translation>ссылка на %1</translation>
    </message>
    <message>
        <source>links to files stay plain text</source>
        <translation>ссылки на файлы остаются простым текстом</translation>
    </message>
    <message>
        <source>the notebook has no such page; its text stays</source>
        <translation>в блокноте нет такой страницы; текст ссылки остаётся</translation>
    </message>
    <message>
        <source>picture %1</source>
        <translation>картинка %1</translation>
    </message>
    <message>
        <source>it is not a local file, and nothing is fetched from the network</source>
        <translation>это не локальный файл, а из сети ничего не загружается</translation>
    </message>
    <message>
        <source>there is no such file</source>
        <translation>такого файла нет</translation>
    </message>
    <message>
        <source>it lies outside the notebook</source>
        <translation>она лежит вне блокнота</translation>
    </message>
    <message>
        <source>the file cannot be read</source>
        <translation>файл не читается</translation>
    </message>
</context>
<context>
    <name>filehelpers</name>
    <message>
        <source>More tools</source>
        <translation>Другие инструменты</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Critical error</source>
        <translation>Критическая ошибка</translation>
    </message>
    <message>
        <source> Programm was closed.</source>
        <translation> Программа будет закрыта.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Текст</translation>
    </message>
    <message>
        <source>Another Folvara (process %1) works in the data directory
%2</source>
        <translation>Другая программа Folvara (процесс %1) работает с каталогом данных
%2</translation>
    </message>
    <message>
        <source>Another Folvara works in the data directory
%1</source>
        <translation>Другая программа Folvara работает с каталогом данных
%1</translation>
    </message>
    <message>
        <source>Data directory in use</source>
        <translation>Каталог данных занят</translation>
    </message>
    <message>
        <source>Two programs on one base would undo each other&apos;s changes, so this one opens nothing. Quit the other one first, or give this work directory a data directory of its own.</source>
        <translation>Две программы с одной базой отменяли бы изменения друг друга, поэтому эта ничего не открывает. Сначала закройте другую программу или укажите этому рабочему каталогу собственный каталог данных.</translation>
    </message>
</context>
</TS>
