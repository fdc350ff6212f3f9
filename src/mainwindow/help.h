#pragma once
#include <QDialog>
#include <QList>
#include <QStringList>

class QLineEdit;
class QTextBrowser;
class QTreeWidget;
class QWidget;

// The manual (help/index.html in the program folder): its sections, read
// from the headings, and the search over their text.
class HelpManual {
public:
    struct Section {
        QString anchor;  // <a name="..."> inside the heading
        QString title;
        int level = 2;   // 2 chapter, 3 section
        QString text;    // plain text up to the next heading
        QStringList images;  // src of the pictures in the section
    };
    // False when the file cannot be read.
    bool load(const QString &file);
    void setHtml(const QString &html);
    const QList<Section> &sections() const { return m_sections; }
    // Sections whose title or text holds every word of the query (blank
    // separated, case-insensitive); titles first. Empty query: none.
    QList<int> search(const QString &query) const;

private:
    QList<Section> m_sections;
};

// The help window: table of contents on the left, search box above it.
class THelpWindow : public QDialog {
    Q_OBJECT
public:
    explicit THelpWindow(const QString &file, QWidget *parent = nullptr);
    QLineEdit *SearchEdt;
    QTreeWidget *TocTree;
    QTextBrowser *Browser;
    const HelpManual &manual() const { return m_manual; }
    // Shows the contents (empty text) or the sections found; the first one found is opened.
    void SearchEdtChange(const QString &text);
    void showSection(int index);

private:
    void fillContents(const QList<int> &which, bool flat);
    HelpManual m_manual;
    QString m_query;
};

void ShowHelp(QWidget *parent);
void ShowAbout(QWidget *parent);

namespace DeskTools {
QStringList calculators();
QStringList editors();
// The first program of the list found on the search path; empty when none.
QString findFirst(const QStringList &programs);
void startCalculator(QWidget *parent);
void startEditor(QWidget *parent);
}
