#pragma once
// Printing and designing through report templates: the missing-template
// check, named texts set by the program, two-pass preparation, the preview
// and the designer. One ListReport describes each list screen's printout.
#include "output/reportrender.h"
#include <QMap>
#include <QPair>
#include <QString>

class QWidget;
class DBGridEh;

// How a list screen prints: its template, the message for an empty list,
// the right that guards its designer, the captions and count it sets.
struct ListReport {
    QString templateName;                           // "ldht.rmf"
    QString noDataText;                             // "没有要打印的数据！"
    QString designRight;                            // empty: designing needs no right
    QList<QPair<QString, QString>> captionObjects;  // object <- caption of this baseinfo field
    QString countObject;                            // object set to countText + number of rows
    QString countText;
    QMap<QString, QString> fixedTexts;              // further objects set to fixed texts
};

namespace Reports {

// The fifteen printouts.
ListReport ldht();
ListReport gongzi();
ListReport qingjia();
ListReport dangfei();
ListReport peixun();
ListReport zhengjian();
ListReport gangwei();
ListReport gongshang();
ListReport diaodong();
ListReport lizhi();
ListReport fuzhi();
ListReport birthalert();
ListReport txl();
ListReport rcjs();
// The record card of the resigned-staff archive (baseinfo.rmf with Memo6 set).
ListReport lizhiHistory();

// "report/<name>" in the program folder.
QString templatePath(const QString &templateName);
QString missingTitle();                              // "报表文件丢失"
QString missingText(const QString &templateName);    // "找不到报表文件“x.rmf”，重新安装软件可能会解决问题。"
// True when the template file exists; otherwise shows the missing-template message.
bool checkTemplate(QWidget *parent, const QString &templateName);
// Loads a template; a damaged or foreign file shows a clear message and gives false.
bool loadTemplate(QWidget *parent, const QString &templateName, Report::ReportTemplate *out);

// Prepares the template filled with the data (named texts set when the
// template has them, silently skipped otherwise) and shows the preview.
// False when nothing was shown (missing or damaged template).
bool preview(QWidget *parent, const QString &templateName, const ReportData &data,
             const QMap<QString, QString> &namedTexts = {});
// The same for a template built in code; name stands for it in lastTemplate().
bool previewTemplate(QWidget *parent, Report::ReportTemplate t, const QString &name, const ReportData &data,
                     const QMap<QString, QString> &namedTexts = {});
// Opens the designer on the template (no rights check here).
bool design(QWidget *parent, const QString &templateName);

// The list family: "报表打印" (empty-list message, missing template, named
// objects, preview) and "报表设计" (missing template, design right, designer).
bool printList(QWidget *parent, const ListReport &r, const ReportData &data);
bool printList(QWidget *parent, const ListReport &r, const DBGridEh *grid);
bool designList(QWidget *parent, const ListReport &r);

// Caption of a baseinfo field from zdsz: old_name while sg is true, else zd_name.
// Empty when zdsz has no row for it. Throws DbError.
QString caption(const QString &field);
// The 42 caption objects of the record card and their caption keys.
const QList<QPair<QString, QString>> &cardCaptionObjects();
// Object name -> caption for every card caption object whose key has a zdsz row. Throws DbError.
QMap<QString, QString> cardCaptionTexts();
// The company name: Title of the workstation settings row (empty when unreadable).
QString companyName();
// The named texts of a personnel printout: captions and Meo_Title. Throws DbError.
QMap<QString, QString> cardTexts();

// Tests and callers that need the result: the report last prepared for a preview.
const Report::PreparedReport &lastPrepared();
QString lastTemplate();
// While the message hooks are enabled (tests) the preview and the designer
// are not shown; design() records the template path here.
QString lastDesigned();
void resetLast();

}  // namespace Reports

// Main window and editing screen commands of the personnel records.
// extraTexts: further named texts set on the card (the archive's title).
void PrintSelectedRows(QWidget *parent, const DBGridEh *grid, const QMap<QString, QString> &extraTexts = {});
void PrintAllRows(QWidget *parent, const DBGridEh *grid, const QMap<QString, QString> &extraTexts = {});
void PrintCard(QWidget *parent, const QString &bid);
void DesignCard(QWidget *parent);
// "打印列表": the main list as shown (its shown columns, all rows in their
// order) printed as a table. Needs printinfo.
void PrintShownList(QWidget *parent, const DBGridEh *grid);
QString ShownListTitle();  // "员工信息列表"
// Copies the given rows of the main list into the local basetemp table,
// replacing what it held. Throws DbError.
void FillBaseTemp(const GridModel *model, const QList<int> &rows);
