/*
 * Reads the help manual's HTML into sections cut at its h2 and h3 headings, searches their plain
 * text, and shows the manual in a window with a contents tree and a search box. The window loads
 * the page into a text browser and also parses the same file into a HelpManual. Tree items carry
 * section indexes, and picking one scrolls the browser to that section's anchor with the searched
 * words highlighted. Typing a query replaces the chapter tree with a flat list of matches. The
 * file also holds the About box and launchers that start the first calculator or text editor found
 * on the search path.
 */
#include "mainwindow/help.h"
#include "ground/msgbox.h"
#include "ground/paths.h"
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTreeWidget>
#include <QProcess>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

bool HelpManual::load(const QString &file)
{
    QFile f(file);
    // An unreadable file leaves no sections, so the contents tree stays empty.
    if (!f.open(QIODevice::ReadOnly)) {
        m_sections.clear();
        return false;
    }
    setHtml(QString::fromUtf8(f.readAll()));
    return true;
}

namespace {
QString plainText(QString html)
{
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Tags become spaces rather than nothing, so text on both sides of a tag such as <br> stays
    // two words.
    html.replace(tags, QStringLiteral(" "));
    html.replace(QLatin1String("&lt;"), QLatin1String("<")).replace(QLatin1String("&gt;"), QLatin1String(">"));
    // "&amp;" is decoded last so that "&amp;lt;" ends as the text "&lt;" and not as "<".
    html.replace(QLatin1String("&nbsp;"), QLatin1String(" ")).replace(QLatin1String("&amp;"), QLatin1String("&"));
    return html.replace(blanks, QStringLiteral(" ")).trimmed();
}
}  // namespace

void HelpManual::setHtml(const QString &html)
{
    m_sections.clear();
    // The lazy (.*?) together with the back-reference \1 ends each heading at the first closing
    // tag of the same level. So "<h2>A</h2><h3>B</h3>" gives two headings: A at level 2 and B at
    // level 3.
    static const QRegularExpression heading(QStringLiteral("<h([23])[^>]*>(.*?)</h\\1>"),
                                            QRegularExpression::DotMatchesEverythingOption | QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression anchor(QStringLiteral("<a\\s+name=\"([^\"]+)\""));
    static const QRegularExpression image(QStringLiteral("<img[^>]*\\ssrc=\"([^\"]+)\""));
    QList<QRegularExpressionMatch> heads;
    for (auto it = heading.globalMatch(html); it.hasNext();)
        heads << it.next();
    for (int i = 0; i < heads.size(); ++i) {
        const auto &m = heads[i];
        Section s;
        s.level = m.captured(1).toInt();
        s.title = plainText(m.captured(2));
        // The anchor is looked for only inside the heading's own markup; a heading without <a
        // name=...> gets an empty anchor.
        s.anchor = anchor.match(m.captured(2)).captured(1);
        // A section's body runs to the start of the next heading; the last one runs to </body>, or
        // to the end of the HTML when there is none.
        const qsizetype end = i + 1 < heads.size() ? heads[i + 1].capturedStart() : html.indexOf(QLatin1String("</body>"));
        const QString body = html.mid(m.capturedEnd(), (end < 0 ? html.size() : end) - m.capturedEnd());
        s.text = plainText(body);
        for (auto im = image.globalMatch(body); im.hasNext();)
            s.images << im.next().captured(1);
        m_sections << s;
    }
}

QList<int> HelpManual::search(const QString &query) const
{
    // Words are split on single blanks after simplified() has collapsed runs of whitespace.
    const QStringList words = query.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QList<int> inTitle, inText;
    if (words.isEmpty())
        return {};
    for (int i = 0; i < m_sections.size(); ++i) {
        const Section &s = m_sections[i];
        // all records whether every word is in the title or the text, and title whether every word
        // is in the title alone. For "数据 备份", a section titled "数据备份" goes to the first list. A
        // section with "备份" only in its title and "数据" only in its text goes to the second.
        bool all = true, title = true;
        for (const QString &w : words) {
            const bool t = s.title.contains(w, Qt::CaseInsensitive);
            title = title && t;
            all = all && (t || s.text.contains(w, Qt::CaseInsensitive));
        }
        if (all)
            (title ? inTitle : inText) << i;
    }
    // Title matches come first, and each group keeps document order.
    return inTitle + inText;
}

THelpWindow::THelpWindow(const QString &file, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("使用说明"));
    // The window is not modal and deletes itself when closed, so ShowHelp keeps no pointer to it.
    setAttribute(Qt::WA_DeleteOnClose);
    SearchEdt = new QLineEdit(this);
    SearchEdt->setObjectName(QStringLiteral("SearchEdt"));
    SearchEdt->setPlaceholderText(QStringLiteral("搜索说明，如：备份、导入、权限"));
    SearchEdt->setClearButtonEnabled(true);
    TocTree = new QTreeWidget(this);
    TocTree->setObjectName(QStringLiteral("TocTree"));
    TocTree->setHeaderHidden(true);
    Browser = new QTextBrowser(this);
    Browser->setObjectName(QStringLiteral("Browser"));
    Browser->setOpenExternalLinks(true);
    Browser->setSource(QUrl::fromLocalFile(file));
    // The load result is not checked; on failure the browser still shows what it can and the tree
    // is empty.
    m_manual.load(file);

    auto *left = new QWidget(this);
    auto *leftLay = new QVBoxLayout(left);
    leftLay->setContentsMargins(4, 4, 0, 4);
    leftLay->addWidget(new QLabel(QStringLiteral("搜索："), left));
    leftLay->addWidget(SearchEdt);
    leftLay->addWidget(new QLabel(QStringLiteral("目录："), left));
    leftLay->addWidget(TocTree);
    auto *split = new QSplitter(this);
    split->addWidget(left);
    split->addWidget(Browser);
    split->setStretchFactor(1, 1);
    split->setSizes({240, 760});
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(split);

    // Filled before the signals below are connected, so this first fill opens no section.
    fillContents({}, false);
    connect(SearchEdt, &QLineEdit::textChanged, this, &THelpWindow::SearchEdtChange);
    connect(TocTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (item)
            showSection(item->data(0, Qt::UserRole).toInt());
    });
    resize(1000, 680);
}

void THelpWindow::fillContents(const QList<int> &which, bool flat)
{
    // Blocks currentItemChanged while the tree is rebuilt, so clearing and adding items does not
    // open sections.
    const QSignalBlocker block(TocTree);
    TocTree->clear();
    QTreeWidgetItem *chapter = nullptr;
    const auto &secs = m_manual.sections();
    // In contents mode every section index is appended after the given ones; callers pass an empty
    // list there.
    QList<int> all = which;
    if (!flat)
        for (int i = 0; i < secs.size(); ++i)
            all << i;
    for (int i : all) {
        auto *item = new QTreeWidgetItem({secs[i].title});
        item->setData(0, Qt::UserRole, i);
        // A level-3 section hangs under the latest level-2 one. A level-3 section before any
        // chapter goes to the top level, as does every found section in flat mode.
        if (!flat && secs[i].level == 3 && chapter)
            chapter->addChild(item);
        else
            TocTree->addTopLevelItem(item);
        if (secs[i].level == 2)
            chapter = item;
    }
    if (!flat)
        TocTree->expandAll();
}

void THelpWindow::SearchEdtChange(const QString &text)
{
    // The simplified query is kept for showSection, which highlights its words.
    m_query = text.simplified();
    if (m_query.isEmpty()) {
        fillContents({}, false);
        return;
    }
    const QList<int> found = m_manual.search(m_query);
    fillContents(found, true);
    if (found.isEmpty()) {
        auto *none = new QTreeWidgetItem({QStringLiteral("（没有找到“%1”）").arg(m_query)});
        // The not-found line has no flags, so it cannot be selected and opens nothing.
        none->setFlags(Qt::NoItemFlags);
        TocTree->addTopLevelItem(none);
        return;
    }
    // Making the first match current emits currentItemChanged, now unblocked, which opens that
    // section.
    TocTree->setCurrentItem(TocTree->topLevelItem(0));
}

void THelpWindow::showSection(int index)
{
    // Indexes out of range are ignored.
    if (index < 0 || index >= m_manual.sections().size())
        return;
    // The words searched for stand out in the page.
    QList<QTextEdit::ExtraSelection> marks;
    // Highlights every occurrence in the whole page, not only in the chosen section. With an empty
    // query the list stays empty, which clears earlier marks.
    for (const QString &w : m_query.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        QTextCursor c(Browser->document());
        // Each find starts after the previous match and returns a null cursor when no more are
        // found, which ends the loop.
        while (!(c = Browser->document()->find(w, c)).isNull()) {
            QTextEdit::ExtraSelection sel;
            sel.cursor = c;
            sel.format.setBackground(QColor(255, 230, 120));
            marks << sel;
        }
    }
    Browser->setExtraSelections(marks);
    Browser->scrollToAnchor(m_manual.sections()[index].anchor);
}

void ShowHelp(QWidget *parent)
{
    const QString file = AppPaths::file(QStringLiteral("help/index.html"));
    // Only existence is checked here; the window itself copes with a file it cannot read.
    if (!QFileInfo::exists(file)) {
        Msg::warn(parent, QStringLiteral("提示"), QStringLiteral("找不到帮助文件“help/index.html”，重新安装软件可能会解决问题。"));
        return;
    }
    auto *w = new THelpWindow(file, parent);
    w->show();
}

void ShowAbout(QWidget *parent)
{
    Msg::info(parent, QStringLiteral("关于..."),
              QStringLiteral("衡川人事档案管理系统\n版本 V4.1 网络版\n\n人事档案、劳动合同、证件、请销假等资料的管理。"));
}

QStringList DeskTools::calculators()
{
    return {"gnome-calculator", "kcalc", "galculator", "xcalc"};
}

QStringList DeskTools::editors()
{
    return {"gedit", "mousepad", "kate", "xed", "leafpad", "featherpad"};
}

QString DeskTools::findFirst(const QStringList &programs)
{
    // Programs are tried in list order, so the first one found wins even when a later one is also
    // installed.
    for (const QString &p : programs) {
        const QString path = QStandardPaths::findExecutable(p);
        if (!path.isEmpty())
            return path;
    }
    return {};
}

static void startFirst(QWidget *parent, const QStringList &list, const QString &what)
{
    const QString path = DeskTools::findFirst(list);
    // A program that is found but fails to start gives the same message as when none is found,
    // listing all candidates.
    if (path.isEmpty() || !QProcess::startDetached(path, {})) {
        Msg::info(parent, QStringLiteral("提示"),
                  QStringLiteral("没有找到可用的%1程序，请先安装以下任一程序：").arg(what) + list.join(QStringLiteral("、")));
    }
}

void DeskTools::startCalculator(QWidget *parent) { startFirst(parent, calculators(), QStringLiteral("计算器")); }
void DeskTools::startEditor(QWidget *parent) { startFirst(parent, editors(), QStringLiteral("记事本")); }
