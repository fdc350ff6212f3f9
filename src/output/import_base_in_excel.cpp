/*
 * Imports personnel records from an Excel file the operator chooses. Choosing a file reads it once
 * and shows its data-row count. sheetOf keeps that read in m_chosen and reuses it while the file's
 * stamp (size, modification time and content hash) matches. BtnokClick recognises the column
 * layout with the zdsz custom captions and runs ImportData::check over the rows. Only when the
 * check passes does it run ImportData::store; both report through the shared progress bar. A
 * successful import clears the chosen file and sets the flag that OpenImport returns.
 */
#include "output/import_base_in_excel.h"
#include "ground/msgbox.h"
#include "ground/paths.h"
#include "data/hcdata.h"
#include "output/exporttoexcel.h"
#include "output/importdata.h"
#include "output/xlsreader.h"
#include "ground/waitcursor.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The file name of the sample template, resolved through AppPaths::file.
const char kTemplate[] = "人事资料导入模板.xls";
}

Tfrmbase_in_excel::Tfrmbase_in_excel(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Excel数据导入"));
    setModal(true);

    auto *pathLabel = new QLabel(QStringLiteral("外部Excel数据文件位置："), this);
    pathLabel->setObjectName(QStringLiteral("Label1"));
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("Edtexcelpath"));
    // Read-only, so the path comes only from the file dialog.
    m_path->setReadOnly(true);
    m_choose = new QPushButton(QStringLiteral("..."), this);
    m_choose->setObjectName(QStringLiteral("BitBtn1"));
    m_choose->setToolTip(QStringLiteral("查找准备要导入数据的外部EXCEL文件"));
    auto *label2 = new QLabel(QStringLiteral("提示：数据文件须为Excel文件，数据须存放在Excel的工作表1(即Sheet1)"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    auto *label3 = new QLabel(QStringLiteral("第一行表头中红色所示字段为必填项，数据格式请参照例子。"), this);
    label3->setObjectName(QStringLiteral("Label3"));
    m_hintCount = new QLabel(QStringLiteral("共有数据(条)："), this);
    m_hintCount->setObjectName(QStringLiteral("Lblhint_1"));
    m_count = new QLabel(QStringLiteral("0"), this);
    m_count->setObjectName(QStringLiteral("Lblcount"));
    // The count stays hidden until a file with data rows is chosen.
    m_hintCount->hide();
    m_count->hide();
    m_hint = new QLabel(QStringLiteral("导入进度："), this);
    m_hint->setObjectName(QStringLiteral("Lblhint"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setValue(0);
    auto *open = new QPushButton(QStringLiteral("打开模板(&E)"), this);
    open->setObjectName(QStringLiteral("BtnOpen"));
    open->setToolTip(QStringLiteral("打开例子模板文件"));
    auto *ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    ok->setObjectName(QStringLiteral("Btnok"));
    auto *exit = new QPushButton(QStringLiteral("退出(&X)"), this);
    exit->setObjectName(QStringLiteral("Btnexit"));

    connect(m_choose, &QPushButton::clicked, this, &Tfrmbase_in_excel::BitBtn1Click);
    connect(open, &QPushButton::clicked, this, &Tfrmbase_in_excel::BtnOpenClick);
    connect(ok, &QPushButton::clicked, this, &Tfrmbase_in_excel::BtnokClick);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);

    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(m_path, 1);
    pathRow->addWidget(m_choose);
    auto *countRow = new QHBoxLayout;
    countRow->addWidget(m_hintCount);
    countRow->addWidget(m_count);
    countRow->addStretch();
    // The progress text takes a line of its own, so its longer wordings fit.
    auto *progressRow = new QVBoxLayout;
    progressRow->addWidget(m_hint);
    progressRow->addWidget(m_progress);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(open);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(exit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pathLabel);
    layout->addLayout(pathRow);
    layout->addWidget(label2);
    layout->addWidget(label3);
    layout->addLayout(countRow);
    layout->addLayout(progressRow);
    layout->addLayout(buttons);
    // The fixed size follows the layout, so the dialog resizes itself when the hint text gets
    // longer.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    ok->setDefault(true);
}

void Tfrmbase_in_excel::BitBtn1Click()
{
    const QString path = Dialogs::openFile(this, QStringLiteral("请选择相应的Excel文件"), QString(),
                                           QStringLiteral("Excel文件 (*.xls *.xlsx)"));
    if (path.isEmpty())
        return;
    m_path->setText(QDir::toNativeSeparators(path));
    // Clearing m_chosen makes sheetOf read the file again even when it has not changed.
    m_chosen = {};  // chosen again: read afresh
    QString error;
    const WorkSheet *sheet = sheetOf(path, &error);
    // If the read fails, the path and count are cleared, so OK will ask for a file again.
    if (!sheet) {
        m_hintCount->hide();
        m_count->hide();
        m_path->clear();
        Msg::warn(this, QStringLiteral("提示"), error);
        return;
    }
    const int rows = ImportData::dataRows(*sheet);
    m_count->setText(QString::number(rows));
    // With zero data rows the count stays hidden.
    m_hintCount->setVisible(rows > 0);
    m_count->setVisible(rows > 0);
}

// A file that cannot be opened gives the default Stamp. sheetOf reuses a cached sheet only when
// the stamp's size is at least 0.
Tfrmbase_in_excel::Stamp Tfrmbase_in_excel::stampOf(const QString &path)
{
    Stamp s;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return s;
    s.size = f.size();
    s.modified = QFileInfo(f).lastModified();
    // the content too: a save within the clock's resolution keeps the time
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    size_t h = 0;
    for (qint64 n; (n = f.read(chunk.data(), chunk.size())) > 0;)
        h = qHash(QByteArrayView(chunk.constData(), n), h);
    s.digest = h;
    return s;
}

const WorkSheet *Tfrmbase_in_excel::sheetOf(const QString &path, QString *error)
{
    const Stamp stamp = stampOf(path);
    // The cached sheet is reused only for the same non-empty path with a readable stamp equal to
    // the one stored at the earlier read.
    if (!path.isEmpty() && m_chosen.path == path && stamp.size >= 0 && stamp == m_chosen.stamp)
        return &m_chosen.sheet;
    // Cleared before reading, so a failed read leaves no old sheet behind.
    m_chosen = {};
    WorkSheet sheet;
    bool ok;
    {
        WaitCursor wait;
        ok = Workbook::read(path, &sheet, error);
    }
    if (!ok)
        return nullptr;
    m_chosen = {path, stamp, std::move(sheet)};
    return &m_chosen.sheet;
}

void Tfrmbase_in_excel::BtnOpenClick()
{
    const QString path = AppPaths::file(QString::fromUtf8(kTemplate));
    if (!QFile::exists(path)) {
        Msg::error(this, QStringLiteral("错误"),
                   QStringLiteral("没有找到会员数据导入模板文件“人事资料导入模板.xls”，请核对！"));
        m_choose->setFocus();
        return;
    }
    Dialogs::openExternally(path);
}

void Tfrmbase_in_excel::BtnokClick()
{
    // Converted back from native separators, so the path matches the key that sheetOf stored in
    // BitBtn1Click and the cached read is reused.
    const QString path = QDir::fromNativeSeparators(m_path->text());
    if (path.isEmpty()) {
        Msg::info(this, QStringLiteral("提醒"), QStringLiteral("请选择要导入数据的外部EXCEL文件！"));
        m_path->setFocus();
        return;
    }
    QString error;
    const WorkSheet *read = sheetOf(path, &error);
    if (!read) {
        Msg::warn(this, QStringLiteral("提示"), error);
        return;
    }
    const WorkSheet &sheet = *read;
    const int rows = ImportData::dataRows(sheet);
    if (rows == 0) {
        Msg::info(this, QStringLiteral("提示"), QStringLiteral("要导入的EXCEL数据中只有表头，没有可以导入的数据！"));
        return;
    }
    // If the custom captions cannot be read, the import stops before any row is checked or stored.
    QHash<QString, QString> custom;  // the captions the export writes where they are changed
    try {
        custom = customCaptions();
    } catch (const DbError &e) {
        Msg::failure(this, QStringLiteral("读取字段名称设置时出错，没有导入任何数据：\n\n") + e.message());
        return;
    }
    const ImportData::Layout layout = ImportData::recognise(sheet, custom);

    // check pass
    m_progress->setRange(0, rows);
    m_progress->setValue(0);
    m_hint->setText(QStringLiteral("正在检查要导入数据的完整性，请耐心等待..."));
    // the bar paints itself at once whenever its shown value changes
    auto progress = [this](int done) {
        // Updates every 50 rows and at the last row. For 120 rows the bar shows 50, 100 and 120.
        if (done % 50 == 0 || done == m_progress->maximum())
            m_progress->setValue(done);
    };
    ImportData::Issue issue;
    try {
        WaitCursor wait;
        issue = ImportData::check(sheet, layout, &ImportData::activeNumberExists, progress);
    } catch (const DbError &e) {
        // A database error during the check is wrapped in an Issue carrying its message and
        // reported like a data problem.
        issue = {0, e.message()};
    }
    if (!issue.ok()) {
        m_hint->setText(QStringLiteral("准备导入的数据不正确，请检查..."));
        Msg::warn(this, QStringLiteral("提示"), issue.message);
        m_progress->setValue(0);
        return;
    }

    // import pass
    m_progress->setValue(0);
    m_hint->setText(QStringLiteral("导入进度："));
    int stored;
    {
        WaitCursor wait;
        stored = ImportData::store(sheet, layout, &error, progress);
    }
    // A negative count means the store failed, with the reason in error.
    if (stored < 0) {
        m_progress->setValue(0);
        Msg::failure(this, error);
        return;
    }
    m_imported = true;
    // Cleared so a later import reads the file afresh.
    m_chosen = {};
    Msg::info(this, QStringLiteral("提醒"), QStringLiteral("数据导入成功！本次共导入数据 %1 条。").arg(stored));
    m_hintCount->hide();
    m_count->hide();
    m_count->setText(QStringLiteral("0"));
    m_progress->setValue(0);
    m_path->clear();
}

// True when an import succeeded at any time while the dialog was open.
bool OpenImport(QWidget *parent)
{
    Tfrmbase_in_excel dlg(parent);
    dlg.exec();
    return dlg.imported();
}
