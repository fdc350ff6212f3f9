#include "app/standardui.h"
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTranslator>

namespace {
// Word joiners inside a short Latin term ("yyyy-mm-dd", "a@b.cn"), so a
// wrapped message breaks before or after it, not at its hyphen.
QString joinShortTerms(const QString &text)
{
    static const QRegularExpression term(QStringLiteral("[A-Za-z0-9]+(?:[-./@:_][A-Za-z0-9]+)+"));
    QString out;
    qsizetype last = 0;
    for (auto it = term.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out += text.mid(last, m.capturedStart() - last);
        QString t = m.captured(0);
        if (t.size() <= 24) {
            static const QRegularExpression sep(QStringLiteral("([-./@:_])"));
            t.replace(sep, QStringLiteral("\u2060\\1\u2060"));
        }
        out += t;
        last = m.capturedEnd();
    }
    out += text.mid(last);
    return out;
}

class MessageBoxText : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show && o->isWidgetType())
            if (auto *box = qobject_cast<QMessageBox *>(o))
                if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
                    const QString joined = joinShortTerms(label->text());
                    if (joined != label->text() && (label->textFormat() == Qt::PlainText || !Qt::mightBeRichText(label->text())))
                        label->setText(joined);
                }
        return false;
    }
};
}

bool installStandardUi(QApplication &app)
{
    app.installEventFilter(new MessageBoxText(&app));
    const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    QLocale::setDefault(chinese);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool found = false;
    for (const char *catalog : {"qtbase", "qtmultimedia"}) {
        auto *t = new QTranslator(&app);
        if (t->load(chinese, QString::fromLatin1(catalog), QStringLiteral("_"), folder)) {
            app.installTranslator(t);
            found = found || QLatin1String(catalog) == QLatin1String("qtbase");
        } else {
            delete t;
        }
    }
    return found;
}
