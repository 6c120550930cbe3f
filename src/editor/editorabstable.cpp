/*
 * Reads the markup of one table into a grid of cells, splits cells in that grid and writes it back
 * as markup. The grid is indexed column first, as cells[x][y]: a normal cell stands alone, a super
 * cell is the top left corner of a merged block, and a sub cell is a covered position that names
 * its super cell. The constructor parses the text; each split then rewrites types, spans and
 * references, and finishes with grid_is_consistent(). The first failure is kept in errorText, and
 * from then on the split methods and span queries refuse to work.
 */
#include "editorabstable.h"

#include <QDebug>
#include <QSet>
#include <QXmlStreamReader>

namespace {

// A span used as a size: absent, non-numeric, zero or negative spans cover one position.
int span_size(int span) {
    return span < 1 ? 1 : span;
}

// Gives 0 for a span that is absent or not a decimal number. Code that needs a size passes the
// result through span_size(), so a missing colspan and colspan="0" both count as one column.
int span_value(const EditorAbsTableCell &cell, const QString &propName) {
    bool ok = false;
    const int value = cell.get_html_property(propName).toInt(&ok, 10);
    return ok ? value : 0;
}

// Attribute values are stored unescaped as the reader gave them; a quote or an ampersand in one
// must not end the attribute early or change the markup around it.
QString attribute_text(const QMap<QString, QString> &properties) {
    // The map is walked in key order, so attributes come out sorted by name and not in their
    // source order. An empty map gives an empty text.
    QString text;
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it)
        text += it.key() + "=\"" + it.value().toHtmlEscaped() + "\" ";
    return text;
}

// These four are the characters XML counts as white space. QChar::isSpace() would accept more,
// such as the no-break space, and so split a tag where the XML reader does not.
bool is_space(QChar c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Where `end` first occurs at or after `from`, or the end of the text.
qsizetype skip_past(const QString &text, qsizetype from, QLatin1String end) {
    // A construct that is never closed takes the rest of the text, which ends the caller's scan.
    const qsizetype found = text.indexOf(end, from);
    return found < 0 ? text.size() : found + end.size();
}

// A declaration such as the document type, with its quoted strings and its internal subset.
qsizetype skip_declaration(const QString &text, qsizetype from) {
    // Only a ">" outside quotes and brackets ends the declaration. In <!DOCTYPE t [<!ENTITY a
    // "x">]> the first ">" is met at depth 1 and passed over; the last one is met at depth 0 and
    // ends it.
    int depth = 0;
    QChar quote;
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text[i];
        // Inside a quoted string only the same quote character counts, so an apostrophe, a bracket
        // or a ">" between double quotes changes nothing.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            ++depth;
        } else if (c == ']') {
            --depth;
        } else if (c == '>' && depth <= 0) {
            return i + 1;
        }
    }
    return text.size();
}

// Quotes and "<" end a name as well, so broken markup is not swallowed into one. The scan for tags
// also uses this test on the character after "<" to tell a start tag from an end tag or a stray
// "<".
bool ends_name(QChar c) {
    return is_space(c) || c == '=' || c == '>' || c == '/' || c == '<' || c == '"' || c == '\'';
}

// Blanks in `out` all but the last occurrence of each attribute of the start tag at `from` (just
// after its "<") and returns where the scan goes on. A tag it cannot follow is left for the XML
// reader to judge.
qsizetype blank_tag_repeats(const QString &text, qsizetype from, QString &out) {
    qsizetype i = from;
    while (i < text.size() && !ends_name(text[i]))
        ++i;
    struct Attribute {
        QStringView name;
        qsizetype start;
        qsizetype end;
    };
    // Each entry runs from the first letter of the name to just past the closing quote, so
    // blanking it leaves the white space around it alone.
    QList<Attribute> attributes;
    for (;;) {
        while (i < text.size() && is_space(text[i]))
            ++i;
        const qsizetype start = i;
        while (i < text.size() && !ends_name(text[i]))
            ++i;
        // No name here means the end of the tag, a "/" or something unexpected. Whichever check
        // leaves the loop, the attributes gathered so far are still searched for repeats below.
        if (i == start)
            break;
        const QStringView name = QStringView(text).mid(start, i - start);
        while (i < text.size() && is_space(text[i]))
            ++i;
        if (i >= text.size() || text[i] != '=')
            break;
        ++i;
        while (i < text.size() && is_space(text[i]))
            ++i;
        if (i >= text.size() || (text[i] != '"' && text[i] != '\''))
            break;
        // The value ends at the next quote of the same kind, so a ">" or "<" inside it does not
        // end the tag.
        const qsizetype close = text.indexOf(text[i], i + 1);
        if (close < 0)
            break;
        i = close + 1;
        attributes.append({name, start, i});
    }
    // Walking backwards makes the last occurrence the first one seen, and so the one that is kept.
    // In <li style="" style="a"> the attributes start at 4 and 13; the second is remembered, then
    // the first, from 4 to 12, is overwritten with 8 spaces. Offsets found in `text` stay valid in
    // `out` because each replacement has the length of what it replaces.
    QSet<QStringView> later;
    for (qsizetype n = attributes.size() - 1; n >= 0; --n) {
        const Attribute &attribute = attributes[n];
        if (later.contains(attribute.name))
            out.replace(attribute.start, attribute.end - attribute.start,
                        QString(attribute.end - attribute.start, ' '));
        else
            later.insert(attribute.name);
    }
    // This lies beyond the last complete attribute, so a "<" inside one of those values is not
    // taken for the start of another tag.
    return i;
}

// The rich-text document writes some start tags with an attribute twice (a list item as
// <li style="" style="...">), which no XML reader accepts. Its own HTML reader, like the one that
// writes the table back, applies them in turn, so the last one holds. The earlier ones are
// blanked out with spaces: the text keeps its length, and every offset the XML reader reports
// in it points at the same place in the original, from which the cell contents are taken.
QString without_repeated_attributes(const QString &text) {
    QString out = text;
    qsizetype i = 0;
    while (i < text.size()) {
        i = text.indexOf('<', i);
        if (i < 0)
            break;
        // The order of these tests matters: comments and CDATA sections also begin with "<!" and
        // must be recognised before the general declaration. All four kinds are skipped whole,
        // since a "<" inside them starts no tag.
        const QStringView rest = QStringView(text).mid(i);
        if (rest.startsWith(QLatin1String("<!--")))
            i = skip_past(text, i + 4, QLatin1String("-->"));
        else if (rest.startsWith(QLatin1String("<![CDATA[")))
            i = skip_past(text, i + 9, QLatin1String("]]>"));
        else if (rest.startsWith(QLatin1String("<?")))
            i = skip_past(text, i + 2, QLatin1String("?>"));
        else if (rest.startsWith(QLatin1String("<!")))
            i = skip_declaration(text, i + 2);
        else if (rest.size() > 1 && !ends_name(rest[1]))
            i = blank_tag_repeats(text, i + 1, out);
        else
            ++i;
    }
    return out;
}

} // namespace

// Here x is the number of columns and y the number of rows, and both must match the text. The
// parser does not enlarge the grid: surplus rows or cells are refused at once, and positions left
// unfilled are refused by the final check. A constructor cannot return the outcome, so it has to
// be read from is_valid().
EditorAbsTable::EditorAbsTable(int x, int y, QString tableText, QObject *parent)
    : QObject(parent)
    , columns(0)
    , rows(0)
    , headerRows(0) {
    if (x < 1 || y < 1) {
        fail(tr("Detect bad table structure"));
        return;
    }
    create_cells_array(x, y);
    convert_table_to_internal(tableText);
}

EditorAbsTable::~EditorAbsTable() = default;

// No method here resets errorText, so a table that failed once stays invalid even if later steps
// would succeed.
bool EditorAbsTable::is_valid() const {
    return errorText.isEmpty();
}

QString EditorAbsTable::get_error() const {
    return errorText;
}

int EditorAbsTable::get_columns() const {
    return columns;
}

int EditorAbsTable::get_rows() const {
    return rows;
}

int EditorAbsTable::get_header_rows() const {
    return headerRows;
}

// A position outside the grid gives a default cell and records no error, unlike the span queries,
// which make the table invalid in that case.
EditorAbsTableCell EditorAbsTable::get_cell(int x, int y) const {
    return inside(x, y) ? cells[x][y] : EditorAbsTableCell();
}

bool EditorAbsTable::inside(int x, int y) const {
    return x >= 0 && y >= 0 && x < columns && y < rows;
}

// Keeps the first message, because later failures are often only consequences of it, while each
// one is still logged. The result is always false, so that a method returning bool can end with
// "return fail(...)".
bool EditorAbsTable::fail(const QString &message) {
    qWarning() << message;
    if (errorText.isEmpty())
        errorText = message;
    return false;
}

// The outer vector holds columns and each inner one holds the cells of a column from top to
// bottom. Every column must have exactly `rows` cells, since inside() tests only the two counters
// before cells are indexed.
void EditorAbsTable::create_cells_array(int x, int y) {
    for (int i = 0; i < x; ++i)
        cells.append(QVector<EditorAbsTableCell>(y));
    columns += x;
    rows = y;
}

void EditorAbsTable::clear_table() {
    for (auto &column : cells)
        for (auto &cell : column)
            cell.clear();
}

// The flag marks super cells already widened or heightened in the current round of a split. It has
// to be reset before each round, or a block would grow in the first round only.
void EditorAbsTable::clear_supercell_size_is_modify() {
    for (auto &column : cells)
        for (auto &cell : column)
            if (cell.get_cell_type() == EditorAbsTableCell::IS_SUPER_CELL)
                cell.set_supercell_size_is_modify(false);
}

bool EditorAbsTable::bad_structure(const QString &cause) {
    return fail(tr("Detect bad table structure: %1").arg(cause));
}

void EditorAbsTable::convert_table_to_internal(QString tableText) {
    // The parser takes a null cell to mean a free position, so it has to start from a cleared
    // grid.
    clear_table();
    qDebug() << "Source table" << tableText;

    QXmlStreamReader reader(without_repeated_attributes(tableText));
    int x = -1;
    int y = -1;
    int tableDepth = 0;
    int trDepth = 0;
    int tdDepth = 0;
    bool inHeader = false;
    qint64 contentStart = 0;
    bool tableRead = false;

    // Reading stops at the end tag of the outermost table. Text after it is not parsed, so errors
    // there go unnoticed.
    while (!tableRead && !reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // Only the elements of the outer table count; a table nested in a cell stays part of
        // that cell's content.
        const bool outer = tableDepth == 1 && tdDepth == 0;
        if (token == QXmlStreamReader::StartElement) {
            const QStringView name = reader.name();
            if (name == QLatin1String("table")) {
                qDebug() << "Find <table> element";
                if (tableDepth == 0)
                    for (const QXmlStreamAttribute &attribute : reader.attributes()) {
                        qDebug() << "Table property. Name" << attribute.name() << "Value"
                                 << attribute.value();
                        htmlProperty.insert(attribute.name().toString(),
                                            attribute.value().toString());
                    }
                ++tableDepth;
            } else if (name == QLatin1String("thead")) {
                // Header rows are counted only as an unbroken run from row 0: a thead whose first
                // row is row 2 leaves headerRows at 0.
                if (outer && trDepth == 0)
                    inHeader = true;
            } else if (name == QLatin1String("tr")) {
                qDebug() << "Find <tr> element";
                if (trDepth == 0) {
                    if (tableDepth == 0) {
                        bad_structure(tr("a row stands outside the table"));
                        return;
                    }
                    // The limit is checked as soon as the row begins, before any of its cells is
                    // used as an index into the grid.
                    if (++y >= rows) {
                        bad_structure(tr("the table has more than %1 rows").arg(rows));
                        return;
                    }
                    // The header rows the document repeats on every page are its first rows.
                    if (inHeader && y == headerRows)
                        ++headerRows;
                    x = -1;
                }
                ++trDepth;
            } else if (name == QLatin1String("td")) {
                qDebug() << "Find <td> element";
                if (tdDepth == 0) {
                    if (y < 0 || trDepth == 0) {
                        bad_structure(tr("a cell stands outside a row"));
                        return;
                    }
                    // Positions covered by a span from an earlier row or column are skipped.
                    do
                        ++x;
                    while (x < columns &&
                           cells[x][y].get_cell_type() != EditorAbsTableCell::IS_NULL_CELL);
                    // With 3 columns and a first cell of rowspan 2, row 1 starts at x = 1 and has
                    // room for two cells. A third one arrives here with x = 3 and is refused.
                    if (x >= columns) {
                        bad_structure(tr("row %1 has more cells than the table has columns (%2)")
                                          .arg(y + 1)
                                          .arg(columns));
                        return;
                    }
                    EditorAbsTableCell &cell = cells[x][y];
                    for (const QXmlStreamAttribute &attribute : reader.attributes()) {
                        qDebug() << "Cell property. Name" << attribute.name() << "Value"
                                 << attribute.value();
                        cell.set_html_property(attribute.name().toString(),
                                               attribute.value().toString());
                    }
                    // The reader has just consumed the start tag, so this is the offset of the
                    // first character of the cell's content.
                    contentStart = reader.characterOffset();

                    const int w = span_size(span_value(cell, "colspan"));
                    const int h = span_size(span_value(cell, "rowspan"));
                    if (w > 1 || h > 1) {
                        qDebug() << "Is super cell, Colspan" << w << "Rowspan" << h;
                        // Comparing with the space that remains avoids computing x + w, which
                        // could overflow for a huge colspan. With 4 columns and x = 2, a colspan
                        // of 2 fits and one of 3 is refused.
                        if (w > columns - x || h > rows - y) {
                            bad_structure(tr("the cell in row %1, column %2 spans beyond the table")
                                              .arg(y + 1)
                                              .arg(x + 1));
                            return;
                        }
                        for (int i = x; i < x + w; ++i)
                            for (int j = y; j < y + h; ++j) {
                                if (i == x && j == y)
                                    continue;
                                EditorAbsTableCell &covered = cells[i][j];
                                // A block can run into a cell that hangs down from above. If the
                                // second cell of row 0 has rowspan 2, a cell with colspan 2 at the
                                // start of row 1 would cover x = 1, which is already a sub cell of
                                // that one.
                                if (covered.get_cell_type() != EditorAbsTableCell::IS_NULL_CELL) {
                                    bad_structure(tr("the cell in row %1, column %2 overlaps "
                                                     "another cell in row %3, column %4")
                                                      .arg(y + 1)
                                                      .arg(x + 1)
                                                      .arg(j + 1)
                                                      .arg(i + 1));
                                    return;
                                }
                                covered.set_cell_type(EditorAbsTableCell::IS_SUB_CELL);
                                covered.set_ref_super_cell_xy(x, y);
                            }
                        cell.set_cell_type(EditorAbsTableCell::IS_SUPER_CELL);
                    } else {
                        cell.set_cell_type(EditorAbsTableCell::IS_NORMAL_CELL);
                    }
                }
                ++tdDepth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            const QStringView name = reader.name();
            if (name == QLatin1String("table")) {
                if (--tableDepth == 0)
                    tableRead = true;
            } else if (name == QLatin1String("thead")) {
                if (outer && trDepth == 0)
                    inHeader = false;
            } else if (name == QLatin1String("tr")) {
                --trDepth;
            } else if (name == QLatin1String("td")) {
                // Only the end tag that brings the depth from 1 to 0 closes a cell of the outer
                // table. Those of nested tables just lower the count.
                if (tdDepth-- == 1) {
                    qDebug() << "Find <td> close element";
                    // The end tag has just been consumed, so the content stops five characters,
                    // the length of "</td>", before the offset. A cell written as <td/> gets an
                    // end that lies before its start and is refused below.
                    const qint64 end = reader.characterOffset() - 5;
                    // The end tag must be exactly "</td>" where the offset says it stands.
                    if (end < contentStart ||
                        QStringView(tableText).mid(end, 5) != QLatin1String("</td>")) {
                        bad_structure(tr("the end of the cell in row %1, column %2 is not "
                                         "written as </td>")
                                          .arg(y + 1)
                                          .arg(x + 1));
                        return;
                    }
                    // The content is kept as raw markup, entities and nested tags included, which
                    // is why get_table() writes it back without escaping.
                    const QString text = tableText.mid(contentStart, end - contentStart);
                    qDebug() << "Cell text" << text;
                    cells[x][y].set_value(text);
                }
            }
        }
    }

    // A reader error makes atEnd() true and so ends the loop. It is tested before tableRead,
    // because otherwise broken markup would be reported as a text without a table.
    if (reader.hasError()) {
        bad_structure(tr("the table text cannot be read (%1, line %2, column %3)")
                          .arg(reader.errorString())
                          .arg(reader.lineNumber())
                          .arg(reader.columnNumber()));
        return;
    }
    if (!tableRead) {
        bad_structure(tr("the text holds no table"));
        return;
    }
    // A row with too few cells passes the loop above without complaint. The null cells it leaves
    // are found here.
    if (!grid_is_consistent())
        return;

    print_internal_table();
}

// Checks the merge rules from both sides: each super cell must own its whole block, and each sub
// cell must lie in the block of the super cell it names. Normal cells must have a size of 1 by 1,
// and null cells are errors. It runs after parsing and as the last step of every split, and
// changes nothing but the recorded error.
bool EditorAbsTable::grid_is_consistent() {
    for (int x = 0; x < columns; ++x)
        for (int y = 0; y < rows; ++y) {
            const EditorAbsTableCell &cell = cells[x][y];
            const int w = span_size(span_value(cell, "colspan"));
            const int h = span_size(span_value(cell, "rowspan"));
            switch (cell.get_cell_type()) {
            case EditorAbsTableCell::IS_NORMAL_CELL:
                if (w != 1 || h != 1)
                    return fail(tr("Detect bad table structure"));
                break;
            case EditorAbsTableCell::IS_SUPER_CELL:
                if (w > columns - x || h > rows - y)
                    return fail(tr("Detect bad table structure"));
                for (int i = x; i < x + w; ++i)
                    for (int j = y; j < y + h; ++j) {
                        const EditorAbsTableCell &covered = cells[i][j];
                        if ((i != x || j != y) &&
                            (covered.get_cell_type() != EditorAbsTableCell::IS_SUB_CELL ||
                             covered.get_ref_super_cell_x() != x ||
                             covered.get_ref_super_cell_y() != y))
                            return fail(tr("Detect bad table structure"));
                    }
                break;
            case EditorAbsTableCell::IS_SUB_CELL: {
                // Every sub cell lies inside the block of the super cell it names, so with the
                // check above each position belongs to exactly one cell.
                const int sx = cell.get_ref_super_cell_x();
                const int sy = cell.get_ref_super_cell_y();
                // A super cell at column 1 with colspan 3 covers columns 1 to 3, so a sub cell at
                // column 4 naming it gives 4 - 1 = 3 and fails. Sub cells must also have no text
                // and no attributes, because get_table() writes nothing for them and the content
                // would be lost.
                if (!inside(sx, sy) ||
                    cells[sx][sy].get_cell_type() != EditorAbsTableCell::IS_SUPER_CELL || x < sx ||
                    y < sy || x - sx >= span_size(span_value(cells[sx][sy], "colspan")) ||
                    y - sy >= span_size(span_value(cells[sx][sy], "rowspan")) ||
                    !cell.get_html_property_map().isEmpty() || !cell.get_value().isEmpty())
                    return fail(tr("Detect bad table structure"));
                break;
            }
            default:
                return bad_structure(tr("no cell covers row %1, column %2").arg(y + 1).arg(x + 1));
            }
        }
    return true;
}

int EditorAbsTable::get_cell_colspan(int x, int y) {
    return get_cell_col_or_row_span(x, y, "colspan");
}

int EditorAbsTable::get_cell_rowspan(int x, int y) {
    return get_cell_col_or_row_span(x, y, "rowspan");
}

int EditorAbsTable::get_cell_col_or_row_span(int x, int y, QString propName) {
    // Returns -1 on failure. Asking about a position outside the grid also records an error, which
    // makes the whole table invalid and not just this one query.
    if (!is_valid() || !inside(x, y)) {
        fail(tr("Detect bad table structure"));
        return -1;
    }
    const EditorAbsTableCell &cell = cells[x][y];
    switch (cell.get_cell_type()) {
    case EditorAbsTableCell::IS_NORMAL_CELL:
        return 1;
    case EditorAbsTableCell::IS_SUPER_CELL:
        // The stored number is returned as it is, so a super cell merged in one direction only can
        // give 0 for the other. The split methods therefore accept 0 as well as 1.
        return span_value(cell, propName);
    case EditorAbsTableCell::IS_SUB_CELL: {
        const int sx = cell.get_ref_super_cell_x();
        const int sy = cell.get_ref_super_cell_y();
        // A covered position answers with the span of the block it belongs to.
        if (inside(sx, sy) && cells[sx][sy].get_cell_type() == EditorAbsTableCell::IS_SUPER_CELL)
            return span_value(cells[sx][sy], propName);
        break;
    }
    default:
        break;
    }
    fail(tr("Detect bad table structure"));
    return -1;
}

// Adds a column of empty cells to the right of insX and keeps the references correct. The grid is
// inconsistent until the caller has given each new cell a type.
void EditorAbsTable::insert_column(int insX) {
    cells.insert(insX + 1, QVector<EditorAbsTableCell>(rows));
    ++columns;
    // Only super cells right of insX have moved, and only sub cells right of it can name them,
    // because a sub cell never lies left of its super cell. With insX = 1, a reference to column 2
    // becomes 3 while one to column 1 stays.
    for (int x = insX + 2; x < columns; ++x)
        for (auto &cell : cells[x])
            if (cell.get_cell_type() == EditorAbsTableCell::IS_SUB_CELL &&
                cell.get_ref_super_cell_x() > insX)
                cell.set_ref_super_cell_x(cell.get_ref_super_cell_x() + 1);
}

// The counterpart of insert_column() for a row below insY. Inserting may move the cells of a
// column in memory, so references to cells taken before this call must not be used after it.
void EditorAbsTable::insert_row(int insY) {
    for (auto &column : cells)
        column.insert(insY + 1, EditorAbsTableCell());
    ++rows;
    // The parts of a header cell stay in the header.
    if (insY < headerRows)
        ++headerRows;
    for (auto &column : cells)
        for (int y = insY + 2; y < rows; ++y) {
            EditorAbsTableCell &cell = column[y];
            if (cell.get_cell_type() == EditorAbsTableCell::IS_SUB_CELL &&
                cell.get_ref_super_cell_y() > insY)
                cell.set_ref_super_cell_y(cell.get_ref_super_cell_y() + 1);
        }
}

// Divides one cell of single column width into div cells side by side. The table gains div - 1
// columns, and whatever stands above or below in the same column is widened to cover them. The
// text stays in the leftmost part and the new parts are empty.
bool EditorAbsTable::split_single_cell_by_horisontal(int x, int y, int div) {
    if (!is_valid() || !inside(x, y) || div < 1)
        return fail(tr("Detect bad table structure"));
    const int type = cells[x][y].get_cell_type();
    const int colspan = get_cell_colspan(x, y);
    // A cell wider than one column is refused here; dividing it along its existing columns is the
    // work of split_merged_cell_by_horisontal().
    if (!(type == EditorAbsTableCell::IS_NORMAL_CELL || colspan == 0 || colspan == 1))
        return fail(tr("Cell (%1,%2) can not split by horisontal to %3 parts. Method "
                       "split_single_cell_by_horisontal().")
                        .arg(x)
                        .arg(y)
                        .arg(div));

    // Each round splits off one column directly right of x. Splitting (0,0) of a 2 by 2 table into
    // 3 takes two rounds: the cell below it goes from normal to colspan 2 and then 3, and the
    // table ends with 4 columns. With div = 1 no round runs and the table stays as it is.
    for (int n = 1; n < div; ++n) {
        clear_supercell_size_is_modify();
        insert_column(x);
        qDebug() << "Internal table after insert column";
        print_internal_table();

        for (int i = 0; i < rows; ++i) {
            EditorAbsTableCell &cell = cells[x][i];
            EditorAbsTableCell &added = cells[x + 1][i];
            const int cellType = cell.get_cell_type();
            if (cellType == EditorAbsTableCell::IS_NULL_CELL)
                return fail(
                    tr("Detect null cell while split by horisontal cell %1 %2").arg(x).arg(i));

            // The row of the cell itself. Sub cells are refused here, because a split has to start
            // at the top left corner of a block.
            if (i == y) {
                if (cellType != EditorAbsTableCell::IS_NORMAL_CELL &&
                    cellType != EditorAbsTableCell::IS_SUPER_CELL)
                    return fail(tr("Detect splitting target null or sub cell while split by "
                                   "horisontal cell %1 %2")
                                    .arg(x)
                                    .arg(i));
                const int span = span_value(cell, "colspan");
                if (cellType == EditorAbsTableCell::IS_SUPER_CELL && span > 1)
                    return fail(tr("Detect splitting target super cell with colspan %1 while "
                                   "split by horisontal cell %2 %3")
                                    .arg(span)
                                    .arg(x)
                                    .arg(i));
                // The new part has the same height as the old one. If the cell spans rows, the
                // positions below the new part are linked to it when the loop reaches them.
                added.set_cell_type(cellType);
                if (cellType == EditorAbsTableCell::IS_SUPER_CELL)
                    added.set_html_property("rowspan", cell.get_html_property("rowspan"));
                continue;
            }

            if (cellType == EditorAbsTableCell::IS_SUPER_CELL) {
                // A span that is missing counts as 1 before it grows, so a block merged only
                // vertically gets colspan 2.
                if (!cell.get_supercell_size_is_modify()) {
                    cell.set_html_property(
                        "colspan", QString::number(span_size(span_value(cell, "colspan")) + 1));
                    cell.set_supercell_size_is_modify(true);
                }
                added.set_cell_type(EditorAbsTableCell::IS_SUB_CELL);
                added.set_ref_super_cell_xy(x, i);
            } else if (cellType == EditorAbsTableCell::IS_NORMAL_CELL) {
                // A normal cell in another row becomes a block two columns wide, so that its row
                // still fills the enlarged table.
                cell.set_cell_type(EditorAbsTableCell::IS_SUPER_CELL);
                cell.set_html_property("colspan", "2");
                cell.set_supercell_size_is_modify(true);
                added.set_cell_type(EditorAbsTableCell::IS_SUB_CELL);
                added.set_ref_super_cell_xy(x, i);
            } else {
                const int sx = cell.get_ref_super_cell_x();
                const int sy = cell.get_ref_super_cell_y();
                added.set_cell_type(EditorAbsTableCell::IS_SUB_CELL);
                if (sx == x && sy == y) {
                    // Below the cell being split: the rows it spans stay with its new part.
                    added.set_ref_super_cell_xy(x + 1, y);
                } else {
                    if (!inside(sx, sy) ||
                        cells[sx][sy].get_cell_type() != EditorAbsTableCell::IS_SUPER_CELL)
                        return fail(tr("Detect bad table structure"));
                    EditorAbsTableCell &super = cells[sx][sy];
                    added.set_ref_super_cell_xy(sx, sy);
                    // A block spanning several rows is met once in each of them but has gained
                    // only one column. Without the flag, a block of 3 rows would have its colspan
                    // raised by 3.
                    if (!super.get_supercell_size_is_modify()) {
                        super.set_html_property(
                            "colspan",
                            QString::number(span_size(span_value(super, "colspan")) + 1));
                        super.set_supercell_size_is_modify(true);
                    }
                }
            }
        }
    }

    qDebug() << "Internal table after slit by horisontal";
    print_internal_table();
    return grid_is_consistent();
}

// Takes a block apart into its columns without changing the size of the table. Each column becomes
// a cell of its own that keeps the height of the block, and the text stays in the leftmost one.
// The position must be the block's top left corner.
bool EditorAbsTable::split_merged_cell_by_horisontal(int x, int y) {
    if (!is_valid() || !inside(x, y))
        return fail(tr("Detect bad table structure"));
    qDebug() << "Split merged cell (" << x << "," << y << ") by horisontal";
    print_internal_table();

    EditorAbsTableCell &cell = cells[x][y];
    const int w = span_value(cell, "colspan");
    if (cell.get_cell_type() != EditorAbsTableCell::IS_SUPER_CELL || w <= 1)
        return fail(tr("Cell (%1,%2) can not split by horisontal, this is not supercell with "
                       "colspan>2")
                        .arg(x)
                        .arg(y));
    qDebug() << "Split cell to" << w << "by horisontal";
    // Both spans are read before the loop, whose first pass overwrites the colspan of this very
    // cell.
    const int h = span_value(cell, "rowspan");
    qDebug() << "This cell merge by vertical" << h << "cells";
    if (w > columns - x || span_size(h) > rows - y)
        return fail(tr("Detect bad table structure"));

    for (int i = x; i < x + w; ++i) {
        EditorAbsTableCell &part = cells[i][y];
        part.set_ref_super_cell_xy(0, 0);
        // A span of "0" is read as size 1 by span_size() and is also accepted by
        // split_single_cell_by_horisontal(), so a part can be split again.
        part.set_html_property("colspan", "0");
        if (h > 1) {
            part.set_cell_type(EditorAbsTableCell::IS_SUPER_CELL);
            part.set_html_property("rowspan", QString::number(h));
            // The positions below follow their own column. For a block at (1,0) with colspan 3 and
            // rowspan 2, the cell (2,1) changes its reference from (1,0) to (2,0).
            for (int j = y + 1; j < y + h; ++j)
                cells[i][j].set_ref_super_cell_xy(i, y);
        } else {
            part.set_cell_type(EditorAbsTableCell::IS_NORMAL_CELL);
        }
    }

    qDebug() << "Internal table after split by horisontal";
    print_internal_table();
    return grid_is_consistent();
}

// Divides the cells from x1 to x2 of row y into div parts, one below another. All of them share
// the inserted rows, which is why a range is handled in one call; calling it once per cell would
// add rows for each. Cells of the row outside the range grow taller instead.
bool EditorAbsTable::split_single_cell_by_vertical(int x1, int x2, int y, int div) {
    if (!is_valid() || !inside(x1, y) || !inside(x2, y) || x1 > x2 || div < 1)
        return fail(tr("Detect bad table structure"));
    qDebug() << "Internal table before split cells (" << x1 << "," << y << ")-(" << x2 << "," << y
             << ") to" << div << "by vertical";
    print_internal_table();
    // The whole range is tested before the first row is inserted, so a refusal here leaves the
    // grid as it was.
    for (int x = x1; x <= x2; ++x) {
        const int rowspan = get_cell_rowspan(x, y);
        if (!(cells[x][y].get_cell_type() == EditorAbsTableCell::IS_NORMAL_CELL || rowspan == 0 ||
              rowspan == 1))
            return fail(tr("Cell (%1,%2) can not split by vertical to %3 parts. Method "
                           "split_single_cell_by_vertical().")
                            .arg(x)
                            .arg(y)
                            .arg(div));
    }

    for (int n = 1; n < div; ++n) {
        clear_supercell_size_is_modify();
        insert_row(y);
        qDebug() << "Internal table after insert row";
        print_internal_table();

        for (int i = 0; i < columns; ++i) {
            EditorAbsTableCell &cell = cells[i][y];
            EditorAbsTableCell &added = cells[i][y + 1];
            const int cellType = cell.get_cell_type();
            if (cellType == EditorAbsTableCell::IS_NULL_CELL)
                return fail(
                    tr("Detect null cell while split by vertical cell %1 %2").arg(i).arg(y));

            // Every position in the range must be a normal cell or the left end of a block. For a
            // cell with colspan 3 at column 1 the range is just column 1; its sub cells at 2 and 3
            // are handled further down.
            if (i >= x1 && i <= x2) {
                if (cellType != EditorAbsTableCell::IS_NORMAL_CELL &&
                    cellType != EditorAbsTableCell::IS_SUPER_CELL)
                    return fail(tr("Detect splitting target null or sub cell while split by "
                                   "vertical cell %1 %2")
                                    .arg(i)
                                    .arg(y));
                const int span = span_value(cell, "rowspan");
                if (cellType == EditorAbsTableCell::IS_SUPER_CELL && span > 1)
                    return fail(tr("Detect splitting target super cell with rowspan %1 while "
                                   "split by vertical cell %2 %3")
                                    .arg(span)
                                    .arg(i)
                                    .arg(y));
                // The new part is as wide as the old one, so a block keeps its colspan. Its
                // remaining columns are linked to the new part when the loop reaches them.
                added.set_cell_type(cellType);
                if (cellType == EditorAbsTableCell::IS_SUPER_CELL)
                    added.set_html_property("colspan",
                                            QString::number(span_value(cell, "colspan")));
                continue;
            }

            if (cellType == EditorAbsTableCell::IS_SUPER_CELL) {
                if (!cell.get_supercell_size_is_modify()) {
                    cell.set_html_property(
                        "rowspan", QString::number(span_size(span_value(cell, "rowspan")) + 1));
                    cell.set_supercell_size_is_modify(true);
                }
                added.set_cell_type(EditorAbsTableCell::IS_SUB_CELL);
                added.set_ref_super_cell_xy(i, y);
            } else if (cellType == EditorAbsTableCell::IS_NORMAL_CELL) {
                // A normal cell outside the range becomes a block two rows high, reaching into the
                // new row.
                cell.set_cell_type(EditorAbsTableCell::IS_SUPER_CELL);
                cell.set_html_property("rowspan", "2");
                cell.set_supercell_size_is_modify(true);
                added.set_cell_type(EditorAbsTableCell::IS_SUB_CELL);
                added.set_ref_super_cell_xy(i, y);
            } else {
                const int sx = cell.get_ref_super_cell_x();
                const int sy = cell.get_ref_super_cell_y();
                added.set_cell_type(EditorAbsTableCell::IS_SUB_CELL);
                if (sx >= x1 && sx <= x2 && sy == y) {
                    // Right of a cell being split: the columns it spans stay with its new part.
                    added.set_ref_super_cell_xy(sx, y + 1);
                } else {
                    if (!inside(sx, sy) ||
                        cells[sx][sy].get_cell_type() != EditorAbsTableCell::IS_SUPER_CELL)
                        return fail(tr("Detect bad table structure"));
                    EditorAbsTableCell &super = cells[sx][sy];
                    added.set_ref_super_cell_xy(sx, sy);
                    // A block covering several columns is met once in each of them, yet it must
                    // grow by a single row in each round.
                    if (!super.get_supercell_size_is_modify()) {
                        super.set_html_property(
                            "rowspan",
                            QString::number(span_size(span_value(super, "rowspan")) + 1));
                        super.set_supercell_size_is_modify(true);
                    }
                }
            }
        }
    }

    qDebug() << "Internal table after split by vertical";
    print_internal_table();
    return grid_is_consistent();
}

// Takes blocks apart into their rows, for each column from x1 to x2. Each of these positions must
// be the top left corner of a block with a rowspan above 1, so sub cells in the range are refused.
// The number of rows stays the same, and each text remains in the top part.
bool EditorAbsTable::split_merged_cell_by_vertical(int x1, int x2, int y) {
    if (!is_valid() || !inside(x1, y) || !inside(x2, y) || x1 > x2)
        return fail(tr("Detect bad table structure"));
    qDebug() << "Split merged cell (" << x1 << "," << y << ")-(" << x2 << "," << y
             << ") by vertical";
    print_internal_table();
    for (int x = x1; x <= x2; ++x)
        if (cells[x][y].get_cell_type() != EditorAbsTableCell::IS_SUPER_CELL ||
            span_value(cells[x][y], "rowspan") <= 1)
            return fail(tr("Cell (%1,%2) can not split by vertical, this is not supercell with "
                           "rowspan>2")
                            .arg(x)
                            .arg(y));

    for (int x = x1; x <= x2; ++x) {
        // Both spans are taken before the inner loop, which resets the rowspan of the top cell in
        // its first pass.
        const int h = span_value(cells[x][y], "rowspan");
        qDebug() << "Split cell to" << h << "by vertical";
        const int w = span_value(cells[x][y], "colspan");
        qDebug() << "This cell merge by horisontal" << w << "cells";
        if (h > rows - y || span_size(w) > columns - x)
            return fail(tr("Detect bad table structure"));

        for (int j = y; j < y + h; ++j) {
            EditorAbsTableCell &part = cells[x][j];
            part.set_ref_super_cell_xy(0, 0);
            part.set_html_property("rowspan", "0");
            // Each row of a wide block becomes a block of its own, one row high. For colspan 2 and
            // rowspan 3 at (0,0), the cell (1,2) changes its reference from (0,0) to (0,2).
            if (w > 1) {
                part.set_cell_type(EditorAbsTableCell::IS_SUPER_CELL);
                part.set_html_property("colspan", QString::number(w));
                for (int i = x + 1; i < x + w; ++i)
                    cells[i][j].set_ref_super_cell_xy(x, j);
            } else {
                part.set_cell_type(EditorAbsTableCell::IS_NORMAL_CELL);
                part.set_html_property("colspan", "0");
            }
        }
    }

    qDebug() << "Internal table after split by horisontal";
    print_internal_table();
    return grid_is_consistent();
}

// Writes the grid row by row. Attribute values are escaped again because the reader had decoded
// them, while cell contents go out unchanged.
QString EditorAbsTable::get_table() {
    QString text = "<table " + attribute_text(htmlProperty) + ">";
    for (int y = 0; y < rows; ++y) {
        if (y == 0 && headerRows > 0)
            text += "<thead>";
        text += "<tr>";
        for (int x = 0; x < columns; ++x) {
            // Sub cells are left out: the span attributes of their super cell already claim those
            // positions, and writing them would push the rest of the row to the right.
            const EditorAbsTableCell &cell = cells[x][y];
            if (cell.get_cell_type() == EditorAbsTableCell::IS_NORMAL_CELL ||
                cell.get_cell_type() == EditorAbsTableCell::IS_SUPER_CELL)
                text += "<td " + attribute_text(cell.get_html_property_map()) + ">" +
                        cell.get_value() + "</td>";
        }
        text += "</tr>";
        // The header closes after its last row. With headerRows at 0 this never matches, just as
        // the opening tag is not written.
        if (y + 1 == headerRows)
            text += "</thead>";
    }
    text += "</table>";
    return text;
}

// Logs one line per table row. The row loop is the outer one because the grid is stored by
// columns.
void EditorAbsTable::print_internal_table() {
    for (int y = 0; y < rows; ++y) {
        QString line;
        for (int x = 0; x < columns; ++x)
            line += cells[x][y].cell_print_text() + ' ';
        qDebug().noquote() << line;
    }
}
