#pragma once
#include <QDialog>
#include <QStringList>

class QTextBrowser;
class QWidget;

// The manual (help/index.html in the program folder) in a help window.
class THelpWindow : public QDialog {
    Q_OBJECT
public:
    explicit THelpWindow(const QString &file, QWidget *parent = nullptr);
    QTextBrowser *Browser;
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
