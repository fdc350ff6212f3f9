/*
 * Benchmarks the Excel export of the loaded personnel list and the import of a workbook, each
 * beside a floor that uses the plain libraries (libxlsxwriter for writing, libzip with expat plus
 * batched inserts for reading and storing). ensure rebuilds and fills the database only when the
 * requested size changes, and mainGrid keeps one loaded grid per size that both export benchmarks
 * share. importInput writes the import workbook from the filled table, reads it back to build the
 * floor's insert statements, then empties the personnel table, so every import iteration starts
 * from an empty table. The temporary directory owned by main, the cached grid, the import input
 * and the lazily connected floor client are shared across benchmarks. "--rss N" runs memoryReport
 * instead of the benchmarks.
 */
#include "grid/dbgrid.h"
#include "ground/msgbox.h"
#include "data/hcdata.h"
#include "data/localservice.h"
#include "benchsupport.h"
#include "datagen.h"
#include "floorclient.h"
#include "output/exportservice.h"
#include "output/exporttoexcel.h"
#include "output/importdata.h"
#include "output/xlsreader.h"
#include "testenv.h"
#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include <xlsxwriter.h>
#include <zip.h>
#include <expat.h>
#include <QPushButton>
#include "output/import_base_in_excel.h"

// The Excel export of the personnel list (47 columns) and the import of a
// workbook, each beside its floor: libxlsxwriter writing the same cells
// alone; for the import, reading the sheet with nothing kept plus the same
// rows inserted by the floor client, 200 rows a statement, one transaction.
// "bench_excel --rss N" reports the peak memory of one export of N rows.
namespace {

// Points at the QTemporaryDir owned by main, so tmpFile can only be used while main is running.
QTemporaryDir *g_dir = nullptr;
// Size of the last generated database; -1 makes the first ensure always fill.
int g_filled = -1;

QString tmpFile(const QString &name) { return g_dir->filePath(name); }

// The generated employees, all active, with every exported column filled.
void ensure(int n)
{
    // Same size as last time: the database and its update are kept, so benchmarks grouped by size
    // pay for generation once.
    if (g_filled == n)
        return;
    if (!TestEnv::freshDatabase())
        qFatal("%s", qPrintable(TestEnv::lastError()));
    DataGen::fill(n);
    // The three long texts are bound as parameters; the other columns are derived from id or the
    // dates, e.g. id 42 gives Phone1 '010-00000042' through lpad(42,8,'0').
    const QString family = QStringLiteral("父亲：王某某，退休；母亲：李某某，退休；配偶：张某某，教师。");
    const QString school = QStringLiteral("1995年至1998年某市第一中学高中；1998年至2002年某某大学机械工程专业本科。");
    const QString awards = QStringLiteral("2010年度先进工作者；2015年度优秀员工；2019年技术革新二等奖。");
    // hkgksj stays null unless Hkgk is '是', so that column still yields blank cells.
    DM->exec(QStringLiteral(
                 "update baseinfo set sflz=0, Cym=concat(Name,'曾'), NativePlace='河北省石家庄市',"
                 " PolityDate=date_add(BirthDate, interval 18 year), School='某某理工大学',"
                 " bysj=date_add(BirthDate, interval 22 year), Hukou='某省某市某区某街道',"
                 " Phone1=concat('010-', lpad(id,8,'0')), Email=concat('user', id, '@example.com'),"
                 " Interest='读书、旅游、乒乓球', dah=concat('DA', lpad(id,6,'0')), regdate='2024-01-02', reguser='管理员',"
                 " TechnicalDate=date_add(EmployDate, interval 3 year), BusinessDate=date_add(EmployDate, interval 5 year),"
                 " Gongzi=concat('622202', lpad(id,13,'0')), Zhufang=concat('GJJ', lpad(id,10,'0')),"
                 " Yanglao=concat('YL', lpad(id,10,'0')), Yiliao=concat('YB', lpad(id,10,'0')),"
                 " hkgksj=if(Hkgk='是', date_add(EmployDate, interval 1 month), null), zzdjqk='试用期满，已转正定级',"
                 " jhsyqk='独生子女', ndkhqk='2023年度考核合格', jtcy=?, xljy=?, jckh=?"),
             {family, school, awards});
    g_filled = n;
}

// The main list as the main window holds it.
std::unique_ptr<DBGridEh> g_grid;
// Size the cached grid was loaded for; -1 means no grid yet.
int g_gridRows = -1;

DBGridEh *mainGrid(int n)
{
    ensure(n);
    // A new grid is built only when none exists or the size changed; it loads every column of the
    // active rows in id order.
    if (!g_grid || g_gridRows != n) {
        g_grid = std::make_unique<DBGridEh>();
        g_grid->setColumns({{"BID", "编    号", 60}, {"Name", "姓    名", 70}, {"Sex", "性    别", 40},
                            {"Department", "部    门", 120}});
        QSqlQuery q = DM->run(QStringLiteral("select * from baseinfo where sflz=0 order by id"));
        g_grid->loadQuery(q);
        g_gridRows = n;
    }
    return g_grid.get();
}

// ------------------------------------------------------------------ export

void BM_ExportPersonnel(benchmark::State &state)
{
    // The same cached grid as BM_ExportFloor, so both export the same model.
    DBGridEh *grid = mainGrid(int(state.range(0)));
    Tfrmexporttoexcel dlg(grid);
    dlg.show();  // ticks every column and reads the custom captions
    // Counted once, outside the timed loop.
    const int cols = int(dlg.chosenColumns().size());
    const QString path = tmpFile(QStringLiteral("personnel.xlsx"));
    for (auto _ : state) {
        QString error;
        // Each iteration overwrites the same path; the size read after the loop is that of the
        // last write.
        if (!dlg.writeWorkbook(path, &error))
            state.SkipWithError(qPrintable(error));
    }
    state.counters["rows"] = grid->gridModel()->rowCount();
    state.counters["columns"] = cols;
    state.counters["MB"] = double(QFileInfo(path).size()) / 1e6;
}

// One cell prepared for libxlsxwriter.
struct Cell {
    // Blank by default, so a cell the preparation skips is written as blank.
    enum Type : char { Blank, Number, Date, Text } type = Blank;
    double number = 0;
    lxw_datetime date{};
    // Taken from a QByteArray held in FloorData::strings, so equal texts share one buffer.
    const char *text = nullptr;  // into the interned strings
};

struct FloorData {
    QList<ExportColumn> columns;
    // Cell (r, c) sits at r * columns + c; with 47 columns, row 3 column 5 is index 146.
    std::vector<Cell> cells;  // row-major
    QHash<QString, QByteArray> strings;  // interned UTF-8 texts
    int rows = 0;
};

// Converts the grid model's values into Cells once, outside timing: null becomes Blank, QDate
// becomes Date, Int or LongLong becomes Number, anything else Text. The walk goes column by column
// while storage is row-major, so writeFloor can read the cells in one pass.
FloorData floorData(DBGridEh *grid, const QList<ExportColumn> &cols)
{
    FloorData d;
    d.columns = cols;
    const GridModel *m = grid->gridModel();
    d.rows = m->rowCount();
    d.cells.resize(size_t(d.rows) * size_t(cols.size()));
    for (int c = 0; c < cols.size(); ++c) {
        for (int r = 0; r < d.rows; ++r) {
            Cell &cell = d.cells[size_t(r) * size_t(cols.size()) + size_t(c)];
            const QVariant v = m->value(r, cols[c].field);
            if (v.isNull()) {
                cell.type = Cell::Blank;
            } else if (v.typeId() == QMetaType::QDate) {
                const QDate dt = v.toDate();
                cell.type = Cell::Date;
                // Time of day zero; only the date part is written.
                cell.date = {dt.year(), dt.month(), dt.day(), 0, 0, 0};
            } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) {
                cell.type = Cell::Number;
                cell.number = v.toDouble();
            } else {
                const QString s = v.toString();
                // An empty text stays Blank (the default) and is not interned.
                if (s.isEmpty())
                    continue;
                auto it = d.strings.find(s);
                if (it == d.strings.end())
                    it = d.strings.insert(s, s.toUtf8());
                cell.type = Cell::Text;
                cell.text = it->constData();
            }
        }
    }
    return d;
}

// libxlsxwriter alone: the same cells, formats, widths and options.
bool writeFloor(const FloorData &d, const char *path)
{
    lxw_workbook_options options{};
    // In constant-memory mode libxlsxwriter writes each row out as it goes, which requires rows in
    // increasing order; the row-major loop below keeps it. use_zip64 allows the large archives of
    // the bigger sizes.
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE;
    lxw_workbook *wb = workbook_new_opt(path, &options);
    if (!wb)
        return false;
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    lxw_format *head = workbook_add_format(wb);
    format_set_bold(head);
    format_set_border(head, LXW_BORDER_THIN);
    lxw_format *cell = workbook_add_format(wb);
    format_set_border(cell, LXW_BORDER_THIN);
    lxw_format *date = workbook_add_format(wb);
    format_set_border(date, LXW_BORDER_THIN);
    format_set_num_format(date, "yyyy-mm-dd");
    const int nc = int(d.columns.size());
    std::vector<QByteArray> titles;
    for (int c = 0; c < nc; ++c) {
        // Pixel widths and bold bordered captions in row 0, as the export dialog's columns give
        // them.
        worksheet_set_column_pixels(ws, lxw_col_t(c), lxw_col_t(c), uint32_t(d.columns[c].widthPx), nullptr);
        titles.push_back(d.columns[c].title.toUtf8());
        worksheet_write_string(ws, 0, lxw_col_t(c), titles.back().constData(), head);
    }
    // p advances once per cell across rows and columns, matching the row-major layout.
    const Cell *p = d.cells.data();
    for (int r = 0; r < d.rows; ++r) {
        for (int c = 0; c < nc; ++c, ++p) {
            // Data starts at sheet row 1 because row 0 holds the captions.
            const lxw_row_t xr = lxw_row_t(r + 1);
            switch (p->type) {
            case Cell::Blank: worksheet_write_blank(ws, xr, lxw_col_t(c), cell); break;
            case Cell::Number: worksheet_write_number(ws, xr, lxw_col_t(c), p->number, cell); break;
            // The library takes a non-const pointer, hence the cast on the prepared date.
            case Cell::Date: worksheet_write_datetime(ws, xr, lxw_col_t(c), const_cast<lxw_datetime *>(&p->date), date); break;
            case Cell::Text: worksheet_write_string(ws, xr, lxw_col_t(c), p->text, cell); break;
            }
        }
    }
    // The file is written and the workbook freed here, so write errors only show in this return
    // value.
    return workbook_close(wb) == LXW_NO_ERROR;
}

void BM_ExportFloor(benchmark::State &state)
{
    DBGridEh *grid = mainGrid(int(state.range(0)));
    Tfrmexporttoexcel dlg(grid);
    dlg.show();
    // Preparing the cells is outside the loop; only the writing is timed.
    const FloorData d = floorData(grid, dlg.chosenColumns());
    const QByteArray path = QFile::encodeName(tmpFile(QStringLiteral("floor.xlsx")));
    for (auto _ : state) {
        if (!writeFloor(d, path.constData()))
            state.SkipWithError("libxlsxwriter failed");
    }
    state.counters["rows"] = d.rows;
    state.counters["MB"] = double(QFileInfo(QString::fromLocal8Bit(path)).size()) / 1e6;
}

// ------------------------------------------------------------------ import

// A workbook written by the export with the import's captions, and the same
// rows as batched inserts for the floor client; the personnel table is left empty.
struct ImportInput {
    // Path of the workbook written by ExportService.
    QString workbook;
    // Batched inserts of up to 200 rows each, for the floor client.
    std::vector<std::string> statements;
    // Data rows of the workbook; 0 means no input built yet.
    int rows = 0;
    double workbookMb = 0;
};
// Cached for one size; rebuilt whenever importInput is asked for another row count.
ImportInput g_import;
FloorClient *g_floor = nullptr;

// Connects on first use; a failed connection ends the program with qFatal.
FloorClient &floorClient()
{
    if (!g_floor) {
        g_floor = new FloorClient;
        if (!Bench::connectLocal(*g_floor))
            qFatal("%s", g_floor->error().c_str());
    }
    return *g_floor;
}

const ImportInput &importInput(int n)
{
    if (g_import.rows == n)
        return g_import;
    // Cleared first because statements are appended below.
    g_import = {};
    ensure(n);
    const auto &fields = ImportData::fields();
    QList<ExportColumn> cols;
    QStringList names;
    for (const auto &f : fields) {
        // The first caption of each import field as title, so recognise later finds every column.
        cols.append({f.column, f.captions.first(), 100});
        names << f.column;
    }
    {
        // All rows are copied into memory first; writeRows then pulls each cell through the (row,
        // column) lambda.
        QSqlQuery q = DM->run(QStringLiteral("select %1 from baseinfo order by id").arg(names.join(u',')));
        QList<QVariantList> rows;
        while (q.next()) {
            QVariantList r;
            for (int c = 0; c < names.size(); ++c)
                r << q.value(c);
            rows << r;
        }
        g_import.workbook = tmpFile(QStringLiteral("import.xlsx"));
        QString error;
        if (!ExportService::writeRows(cols, int(rows.size()), [&](int r, int c) { return rows[r][c]; },
                                      g_import.workbook, &error))
            qFatal("%s", qPrintable(error));
    }
    g_import.workbookMb = QFileInfo(g_import.workbook).size() / 1e6;

    // The floor's statements: the values the import binds, as literals.
    WorkSheet sheet;
    QString error;
    if (!Workbook::read(g_import.workbook, &sheet, &error))
        qFatal("%s", qPrintable(error));
    // The columns in the order recognise found them, with sflz added last and given the literal 0
    // in every row.
    const ImportData::Layout layout = ImportData::recognise(sheet);
    QStringList used;
    for (const auto &c : layout.columns)
        used << fields.at(c.second).column;
    used << QStringLiteral("sflz");
    FloorClient &fc = floorClient();
    const std::string head = QStringLiteral("insert into baseinfo (%1) values ").arg(used.join(u',')).toStdString();
    const int last = sheet.lastRow();
    std::string stmt;
    // From the second sheet row to lastRow, the first holding the captions.
    for (int row = 2; row <= last; ++row) {
        if (stmt.empty())
            stmt = head;
        else
            stmt += ',';
        stmt += '(';
        for (const auto &[col, fi] : layout.columns) {
            const QString v = ImportData::value(sheet, row, col);
            switch (fields.at(fi).kind) {
            case ImportData::Kind::Date: {
                const QDate d = ImportData::parseDate(v);
                // An unparsable date becomes NULL rather than failing the batch.
                stmt += d.isValid() ? "'" + d.toString(Qt::ISODate).toStdString() + "'" : std::string("NULL");
                break;
            }
            case ImportData::Kind::Whole:
                // Non-numeric text becomes 0 through toInt.
                stmt += std::to_string(v.toInt());
                break;
            case ImportData::Kind::Text:
                // The text as the floor client's quote returns it.
                stmt += fc.quote(v.toStdString());
                break;
            }
            stmt += ',';
        }
        stmt += "0)";
        // Flushes after every 200 data rows: rows 2 to 201 form the first statement, since (201 -
        // 1) % 200 is 0; the last row flushes any remainder.
        if ((row - 1) % 200 == 0 || row == last) {
            g_import.statements.push_back(stmt);
            stmt.clear();
        }
    }
    // Emptied so each import iteration inserts into an empty table; the workbook and statements
    // stay cached.
    DM->exec(QStringLiteral("truncate table baseinfo"));
    // Counted from the sheet, and used both as the cache key and the expected stored count.
    g_import.rows = ImportData::dataRows(sheet);
    return g_import;
}

void emptyPersonnel() { DM->exec(QStringLiteral("truncate table baseinfo")); }

void BM_ImportPersonnel(benchmark::State &state)
{
    const ImportInput &in = importInput(int(state.range(0)));
    // Per-phase times are summed over iterations and averaged at the end.
    double readMs = 0, checkMs = 0, storeMs = 0, sheetMb = 0;
    for (auto _ : state) {
        // Emptying the table and the memory baseline stay outside the measured time.
        state.PauseTiming();
        emptyPersonnel();
        const double before = Bench::residentMb();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        WorkSheet sheet;
        QString error;
        if (!Workbook::read(in.workbook, &sheet, &error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        readMs += t.nsecsElapsed() / 1e6;
        // Resident memory grown by the read sheet, from the last iteration.
        sheetMb = Bench::residentMb() - before;
        t.restart();
        const ImportData::Layout layout = ImportData::recognise(sheet);
        const ImportData::Issue issue = ImportData::check(sheet, layout, &ImportData::activeNumberExists);
        checkMs += t.nsecsElapsed() / 1e6;
        if (!issue.ok()) {
            state.SkipWithError(qPrintable(issue.message));
            break;
        }
        t.restart();
        // store returns the number of rows stored; any count other than the workbook's row count
        // is a failure.
        if (ImportData::store(sheet, layout, &error) != in.rows) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        storeMs += t.nsecsElapsed() / 1e6;
    }
    const double it = double(state.iterations());
    state.counters["rows"] = in.rows;
    state.counters["file_MB"] = in.workbookMb;
    state.counters["sheet_MB"] = sheetMb;  // resident memory the read sheet holds
    state.counters["read_ms"] = readMs / it;
    state.counters["check_ms"] = checkMs / it;
    state.counters["store_ms"] = storeMs / it;
}

// What the clerk waits for: the import window's "确定" from the click to the
// success message after the commit (the columns recognised, the check pass,
// the import pass; the sheet read on choosing the file is used again while
// the file is unchanged). Choosing the file, which reads the workbook and
// counts its rows, is timed apart (choose_ms); choose_ok_ms is both.
void BM_ImportWindow(benchmark::State &state)
{
    const ImportInput &in = importInput(int(state.range(0)));
    // The exact success text expected; any other message, or more than one, fails the run.
    const QString done = QStringLiteral("数据导入成功！本次共导入数据 %1 条。").arg(in.rows);
    double chooseMs = 0, okMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        emptyPersonnel();
        // Recorded messages are cleared and the workbook path is queued before the window is built
        // and clicked.
        UiHooks::reset();
        Tfrmbase_in_excel dlg;
        UiHooks::pathNext(in.workbook);
        QElapsedTimer t;
        t.start();
        // Timed by its own timer while benchmark timing is paused, so choose_ms is reported apart
        // from the benchmark's time.
        dlg.findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
        chooseMs += t.nsecsElapsed() / 1e6;
        state.ResumeTiming();
        t.restart();
        // Only this click falls inside the benchmark's own timing.
        dlg.findChild<QPushButton *>(QStringLiteral("Btnok"))->click();
        okMs += t.nsecsElapsed() / 1e6;
        state.PauseTiming();
        const auto &shown = UiHooks::shown();
        if (shown.size() != 1 || shown.first().text != done) {
            state.SkipWithError(shown.isEmpty() ? "no message" : qPrintable(shown.last().text));
            break;
        }
        state.ResumeTiming();
    }
    state.counters["rows"] = in.rows;
    state.counters["choose_ms"] = chooseMs / double(state.iterations());
    // the clerk's whole wait: choosing the file and "确定"
    state.counters["choose_ok_ms"] = (chooseMs + okMs) / double(state.iterations());
}

// The floor's reading: the sheet's XML unpacked by libzip as a stream and
// parsed by expat with empty callbacks, nothing kept.
qint64 walkSheet(const QString &path)
{
    // Returns the number of elements seen, or -1 when the archive, the sheet entry or the parse
    // fails.
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!z)
        return -1;
    zip_file_t *f = zip_fopen(z, "xl/worksheets/sheet1.xml", 0);
    if (!f) {
        zip_discard(z);
        return -1;
    }
    XML_Parser p = XML_ParserCreate(nullptr);
    qint64 elements = 0;
    XML_SetUserData(p, &elements);
    // Captureless lambdas convert to expat's C callbacks; only the start handler does work,
    // counting elements through the user data pointer.
    XML_SetElementHandler(
        p, [](void *n, const char *, const char **) { ++*static_cast<qint64 *>(n); }, [](void *, const char *) {});
    XML_SetCharacterDataHandler(p, [](void *, const char *, int) {});
    bool ok = true;
    for (;;) {
        // Reading straight into expat's own buffer avoids an extra copy of each 256 kB chunk.
        void *buf = XML_GetBuffer(p, 256 * 1024);
        const zip_int64_t n = buf ? zip_fread(f, buf, 256 * 1024) : -1;
        // A zero-byte read marks the final parse call; a read error or parse error ends the walk
        // as failed.
        if (n < 0 || XML_ParseBuffer(p, int(n), n == 0) != XML_STATUS_OK) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
    }
    // Parser, entry and archive are released on both paths; zip_discard closes without writing
    // anything.
    XML_ParserFree(p);
    zip_fclose(f);
    zip_discard(z);
    return ok ? elements : -1;
}

void BM_ImportFloor(benchmark::State &state)
{
    const ImportInput &in = importInput(int(state.range(0)));
    FloorClient &fc = floorClient();
    double readMs = 0, storeMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        emptyPersonnel();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        if (walkSheet(in.workbook) < 0) {
            state.SkipWithError("the sheet could not be walked");
            break;
        }
        readMs += t.nsecsElapsed() / 1e6;
        t.restart();
        // All statements run inside one transaction; once one fails, ok short-circuits and the
        // rest are not sent.
        bool ok = fc.run("start transaction") >= 0;
        for (const std::string &st : in.statements)
            ok = ok && fc.run(st) >= 0;
        ok = ok && fc.run("commit") >= 0;
        if (!ok) {
            state.SkipWithError(fc.error().c_str());
            break;
        }
        storeMs += t.nsecsElapsed() / 1e6;
    }
    // Checked once after the loop, against the last iteration's store.
    const int stored = DM->scalar(QStringLiteral("select count(*) from baseinfo")).toInt();
    if (stored != in.rows)
        state.SkipWithError("the floor stored a different number of rows");
    const double it = double(state.iterations());
    state.counters["rows"] = in.rows;
    state.counters["read_ms"] = readMs / it;
    state.counters["store_ms"] = storeMs / it;
}

// ------------------------------------------------------------------ memory

// Resident and peak resident size of this process in kB (VmRSS, VmHWM).
QPair<long, long> memoryKb()
{
    // Linux only; either value stays -1 when the file cannot be read or its line is missing.
    QFile f(QStringLiteral("/proc/self/status"));
    long rss = -1, hwm = -1;
    if (f.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : f.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                rss = line.mid(6).trimmed().split(' ').value(0).toLong();
            else if (line.startsWith("VmHWM:"))
                hwm = line.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
    return {rss, hwm};
}

// Sets the peak back to the current resident size (Linux clear_refs "5").
bool resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    // False when the file cannot be opened or the write fails; the report then says the peak was
    // not reset.
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

int memoryReport(int n)
{
    DBGridEh *grid = mainGrid(n);
    Tfrmexporttoexcel dlg(grid);
    dlg.show();
    // Memory with the list loaded and the dialog shown, then again right after resetting the peak;
    // the report's last figure is the new peak minus that resident size.
    const auto loaded = memoryKb();
    const bool reset = resetPeak();
    const auto before = memoryKb();
    QString error;
    QElapsedTimer t;
    t.start();
    if (!dlg.writeWorkbook(tmpFile(QStringLiteral("rss.xlsx")), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const qint64 ms = t.elapsed();
    const auto after = memoryKb();
    std::printf("rows %d, columns %d, %lld ms, file %.1f MB\n", grid->gridModel()->rowCount(),
                int(dlg.chosenColumns().size()), ms, QFileInfo(tmpFile(QStringLiteral("rss.xlsx"))).size() / 1e6);
    std::printf("list loaded: RSS %ld kB, peak %ld kB\n", loaded.first, loaded.second);
    std::printf("peak reset: %s (RSS %ld kB, peak %ld kB)\n", reset ? "yes" : "no", before.first, before.second);
    std::printf("after export: RSS %ld kB, peak %ld kB, peak above the loaded list %ld kB\n", after.first,
                after.second, after.second - before.first);
    return 0;
}

}  // namespace

// Appended to each export registration: both sizes, milliseconds, three iterations.
#define EXPORT_SIZES ->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3)
BENCHMARK(BM_ExportPersonnel) EXPORT_SIZES;
BENCHMARK(BM_ExportFloor) EXPORT_SIZES;
// The whole import (read, check, store) without (second argument 0) and with
// (1) the change log's triggers.
void BM_ImportLog(benchmark::State &state)
{
    const ImportInput &in = importInput(int(state.range(0)));
    // The change log is switched for this run and switched back on after the loop, so later
    // benchmarks run with it.
    Bench::setChangeLog(state.range(1) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        emptyPersonnel();
        state.ResumeTiming();
        WorkSheet sheet;
        QString error;
        if (!Workbook::read(in.workbook, &sheet, &error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        const ImportData::Layout layout = ImportData::recognise(sheet);
        const ImportData::Issue issue = ImportData::check(sheet, layout, &ImportData::activeNumberExists);
        if (!issue.ok() || ImportData::store(sheet, layout, &error) != in.rows) {
            state.SkipWithError(qPrintable(issue.ok() ? error : issue.message));
            break;
        }
    }
    Bench::setChangeLog(true);
    state.counters["rows"] = in.rows;
}
// Each setting runs twice, alternating, so a drift in server state shows as a difference between
// the repeats.
BENCHMARK(BM_ImportLog)->Args({100000, 0})->Args({100000, 1})->Args({100000, 0})->Args({100000, 1})
    ->Unit(benchmark::kMillisecond)->Iterations(1);

// Import and floor alternate at each size, so both meet the same server state;
// filter to one size with --benchmark_enable_random_interleaving=true (the
// workbook is made again whenever the size changes).
BENCHMARK(BM_ImportWindow)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
// The 10,000-row benchmarks run before the 100,000-row ones, so the import input is built once per
// size.
BENCHMARK(BM_ImportFloor)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportPersonnel)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportWindow)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportFloor)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportPersonnel)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    // Lives for the whole of main, so the temporary files exist until the benchmarks end and are
    // removed with it.
    QTemporaryDir dir;
    g_dir = &dir;
    return Bench::main(
        argc, argv,
        [](int &argc, char **argv) { return argc > 2 && std::strcmp(argv[1], "--rss") == 0 ? memoryReport(std::atoi(argv[2])) : -1; },
        [] {
            // Releases the cached grid and the floor client.
            g_grid.reset();
            delete g_floor;
        });
}
