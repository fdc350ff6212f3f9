/*
 * Builds the other-parameters dialog and the whole-number box it uses, and saves what the clerk
 * sets. The constructor lays out a picture tab, a tab of shared and workstation settings and, only
 * when showsNetwork() holds, a network-password tab. It then calls FormShow to fill every control.
 * FormShow reads the workstation row and the shared row through Settings and keeps a RowEdit of
 * the shared row, built from sharedScreen(), so Save2BtnClick later writes only what changed.
 * m_picture holds the loaded picture, which the preview, the large view and the picture choice all
 * check.
 */
#include "reference/qitacanshu.h"
#include "ground/msgbox.h"
#include "ground/paths.h"
#include "data/hcdata.h"
#include "data/localservice.h"
#include "data/schema.h"
#include "data/servertls.h"
#include <QFile>
#include "reference/settings.h"
#include "data/editscreen.h"
#include <QCheckBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

void OpenOtherParameters(QWidget *parent)
{
    // Modal: the dialog lives on the stack and is destroyed when exec() returns, so each call
    // builds it again and FormShow reads the settings anew.
    Tfrmqitacanshu dlg(parent);
    dlg.exec();
}

// --- numeric box ------------------------------------------------------------------

TNumberEdit::TNumberEdit(QWidget *parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setMaximumWidth(80);
}

// Groups thousands with commas in the English locale, whatever the system locale is; for example
// 1234 shows as 1,234, and value() strips those commas again.
void TNumberEdit::setValue(int v) { setText(QLocale(QLocale::English).toString(v)); }

bool TNumberEdit::value(int *out) const
{
    QString t = text().trimmed();
    // Removing every comma undoes setValue's grouping, so "1,234" parses as 1234; commas anywhere
    // are dropped, so "1,2,3" also reads as 123.
    t.remove(QLatin1Char(','));
    bool ok = false;
    const int v = t.toInt(&ok);
    // out receives any parsed number, even a negative one for which the result is false; when
    // parsing fails it is left untouched, so callers preset it (Save2BtnClick and sharedScreen
    // start from 0).
    if (ok && out)
        *out = v;
    // Empty text already fails toInt, so an empty box returns false; a negative number such as -5
    // parses but is refused here.
    return ok && v >= 0 && !t.isEmpty();
}

void TNumberEdit::keyPressEvent(QKeyEvent *e)
{
    // Only the typed minus key is blocked; the range check in value() is what refuses negative
    // text that reaches the box another way.
    if (e->key() == Qt::Key_Minus || e->text() == QLatin1String("-"))
        return;  // no negative numbers
    QLineEdit::keyPressEvent(e);
}

void TNumberEdit::mousePressEvent(QMouseEvent *e)
{
    QLineEdit::mousePressEvent(e);
    // Deferred to the next event-loop turn so the selection is made after the rest of this click's
    // handling, and the next keystroke replaces the whole text.
    QTimer::singleShot(0, this, &QLineEdit::selectAll);
}

void TNumberEdit::focusOutEvent(QFocusEvent *e)
{
    int v = 0;
    // Valid text is regrouped on leaving the box, so 1234 becomes 1,234; invalid text stays as
    // typed so Save2BtnClick can quote it in its message.
    if (value(&v))
        setValue(v);
    QLineEdit::focusOutEvent(e);
}

// --- large view ----------------------------------------------------------------------

TfrmPictureView::TfrmPictureView(const QPixmap &pic, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmbase_Pic"));
    setWindowTitle(QStringLiteral("大图"));
    auto *area = new QScrollArea(this);
    auto *l = new QLabel(area);
    l->setObjectName(QStringLiteral("Image1"));
    l->setPixmap(pic);
    area->setWidget(l);
    area->setAlignment(Qt::AlignCenter);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(area);
    // The picture size plus 20 pixels, capped at 1000 by 720; a 1500 by 600 picture gives a 1000
    // by 620 window that scrolls sideways.
    resize(qMin(pic.width() + 20, 1000), qMin(pic.height() + 20, 720));
}

// --- the screen -------------------------------------------------------------------------

QString Tfrmqitacanshu::folderText(const QString &chosen)
{
    // For example, a drive root such as "D:/" comes back unchanged and "D:/data" becomes
    // "D:/data/".
    if (chosen.endsWith(QLatin1Char('/')))
        return chosen;
    return chosen + QLatin1Char('/');
}

Tfrmqitacanshu::Tfrmqitacanshu(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmqitacanshu"));
    setWindowTitle(QStringLiteral("其它参数设置"));
    PageC1 = new QTabWidget(this);
    PageC1->setObjectName(QStringLiteral("PageC1"));

    // Tab 1: background picture
    auto *tab1 = new QWidget(PageC1);
    PicPathEdt = new QLineEdit(tab1);
    PicPathEdt->setObjectName(QStringLiteral("PicPathEdt"));
    // Read-only: only FormShow and PicSelectBtnClick set it, the first with a file that existed
    // and the second with one that loaded.
    PicPathEdt->setReadOnly(true);
    auto *picBox = new QGroupBox(QStringLiteral("背景图片预览"), tab1);
    Image1 = new QLabel(picBox);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setScaledContents(true);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setMinimumSize(320, 200);
    Image1->setToolTip(QStringLiteral("双击查看大图"));
    // Double-clicks on the preview go through eventFilter, which opens the large view.
    Image1->installEventFilter(this);
    auto *pl = new QVBoxLayout(picBox);
    pl->addWidget(Image1);
    PicSelectBtn = new QPushButton(QStringLiteral("选择图片"), tab1);
    PicSelectBtn->setObjectName(QStringLiteral("PicSelectBtn"));
    Save1Btn = new QPushButton(QStringLiteral("保存"), tab1);
    Save1Btn->setObjectName(QStringLiteral("Save1Btn"));
    Cancel1Btn = new QPushButton(QStringLiteral("取消"), tab1);
    Cancel1Btn->setObjectName(QStringLiteral("Cancel1Btn"));
    auto *t1 = new QVBoxLayout(tab1);
    auto *r1 = new QHBoxLayout;
    r1->addWidget(new QLabel(QStringLiteral("背景图片位置："), tab1));
    r1->addWidget(PicPathEdt, 1);
    t1->addLayout(r1);
    t1->addWidget(picBox, 1);
    auto *b1 = new QHBoxLayout;
    b1->addWidget(PicSelectBtn);
    b1->addStretch();
    b1->addWidget(Save1Btn);
    b1->addWidget(Cancel1Btn);
    t1->addLayout(b1);
    PageC1->addTab(tab1, QStringLiteral("背景图片设置"));

    // Tab 2: other settings
    auto *tab2 = new QWidget(PageC1);
    Check1Box = new QCheckBox(QStringLiteral("退出软件时，自动存盘。"), tab2);
    Check1Box->setObjectName(QStringLiteral("Check1Box"));
    DataPathEdt = new QLineEdit(tab2);
    DataPathEdt->setObjectName(QStringLiteral("DataPathEdt"));
    DataPathEdt->setReadOnly(true);
    PathSelectBtn = new QPushButton(QStringLiteral("选择位置"), tab2);
    PathSelectBtn->setObjectName(QStringLiteral("PathSelectBtn"));
    auto mkCheck = [tab2](const char *name, const char *text) {
        auto *c = new QCheckBox(QString::fromUtf8(text), tab2);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    auto mkNum = [tab2](const char *name) {
        auto *e = new TNumberEdit(tab2);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    Check2Box = mkCheck("Check2Box", "劳动合同到期提前");
    ht_alertEdt = mkNum("ht_alertEdt");
    Check3Box = mkCheck("Check3Box", "证件复审到期提前");
    zj_alertEdt = mkNum("zj_alertEdt");
    Check4Box = mkCheck("Check4Box", "销假到期提前");
    xj_alertEdt = mkNum("xj_alertEdt");
    Check5Box = mkCheck("Check5Box", "添加档案信息时自动生成编号 ");
    BHWSEdt = mkNum("BHWSEdt");
    Save2Btn = new QPushButton(QStringLiteral("保存"), tab2);
    Save2Btn->setObjectName(QStringLiteral("Save2Btn"));
    Cancel2Btn = new QPushButton(QStringLiteral("取消"), tab2);
    Cancel2Btn->setObjectName(QStringLiteral("Cancel2Btn"));
    auto *g = new QGridLayout(tab2);
    g->addWidget(Check1Box, 0, 0, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("数据默认保存位置："), tab2), 1, 0);
    g->addWidget(DataPathEdt, 1, 1);
    g->addWidget(PathSelectBtn, 1, 2);
    int row = 2;
    // Rows 2 to 4 each pair a switch with its day count, so row reaches 5 for the numbering row;
    // row 6 then takes the stretch and row 7 the buttons.
    for (auto [box, edit] : {std::pair<QCheckBox *, TNumberEdit *>{Check2Box, ht_alertEdt}, {Check3Box, zj_alertEdt}, {Check4Box, xj_alertEdt}}) {
        auto *h = new QHBoxLayout;
        h->addWidget(box);
        h->addWidget(edit);
        h->addWidget(new QLabel(QStringLiteral("天，软件启动时自动提醒"), tab2));
        h->addStretch();
        g->addLayout(h, row++, 0, 1, 3);
    }
    auto *h5 = new QHBoxLayout;
    h5->addWidget(Check5Box);
    h5->addWidget(new QLabel(QStringLiteral("编号位数："), tab2));
    h5->addWidget(BHWSEdt);
    h5->addStretch();
    g->addLayout(h5, row++, 0, 1, 3);
    // The rows keep one even spacing; the spare height goes below them.
    g->setVerticalSpacing(12);
    g->setRowStretch(row++, 1);
    auto *b2 = new QHBoxLayout;
    b2->addStretch();
    b2->addWidget(Save2Btn);
    b2->addWidget(Cancel2Btn);
    g->addLayout(b2, row, 0, 1, 3);
    PageC1->addTab(tab2, QStringLiteral("其它配置"));

    // Built only for the super user on the server; on any other computer NetPasswordEdt, CertFpLbl
    // and NetPasswordBtn stay null, so they are touched only inside this branch and in
    // NetPasswordBtnClick.
    if (showsNetwork()) {
        auto *tab3 = new QWidget(PageC1);
        NetPasswordEdt = new QLineEdit(tab3);
        NetPasswordEdt->setObjectName(QStringLiteral("NetPasswordEdt"));
        NetPasswordEdt->setReadOnly(true);
        CertFpLbl = new QLabel(tab3);
        CertFpLbl->setObjectName(QStringLiteral("CertFpLbl"));
        CertFpLbl->setTextInteractionFlags(Qt::TextSelectableByMouse);
        CertFpLbl->setFrameShape(QFrame::StyledPanel);
        NetPasswordBtn = new QPushButton(QStringLiteral("更换网络密码"), tab3);
        NetPasswordBtn->setObjectName(QStringLiteral("NetPasswordBtn"));
        auto *v = new QVBoxLayout(tab3);
        v->addWidget(new QLabel(QStringLiteral("其他电脑（工作站）连接本服务器时，请在其“系统登陆设置”中填写网络密码："), tab3));
        v->addWidget(NetPasswordEdt);
        v->addWidget(new QLabel(QStringLiteral("本服务器的加密证书指纹（工作站第一次连接时记下）："), tab3));
        v->addWidget(CertFpLbl);
        auto *note = new QLabel(QStringLiteral("更换网络密码后，每台工作站都要在连接设置中填写新密码才能连接。"), tab3);
        note->setWordWrap(true);
        note->setStyleSheet(QStringLiteral("color: red;"));
        v->addWidget(note);
        auto *b3 = new QHBoxLayout;
        b3->addStretch();
        b3->addWidget(NetPasswordBtn);
        v->addLayout(b3);
        v->addStretch();
        PageC1->addTab(tab3, QStringLiteral("网络连接"));
        NetPasswordBtn->setAutoDefault(false);
        connect(NetPasswordBtn, &QPushButton::clicked, this, &Tfrmqitacanshu::NetPasswordBtnClick);
        const LocalDbService service(AppPaths::programDir());
        NetPasswordEdt->setText(service.networkPassword());
        QFile cert(service.certPath());
        // A certificate file that cannot be opened leaves the fingerprint label empty instead of
        // failing the dialog.
        CertFpLbl->setText(cert.open(QIODevice::ReadOnly) ? ServerTls::readable(ServerTls::fingerprint(cert.readAll()))
                                                         : QString());
    }

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(PageC1);
    setFixedSize(520, 420);

    // QDialog makes push buttons auto-default, so without this, Enter in a box would press one of
    // these buttons.
    for (QPushButton *b : {PicSelectBtn, Save1Btn, Cancel1Btn, PathSelectBtn, Save2Btn, Cancel2Btn})
        b->setAutoDefault(false);
    connect(PicSelectBtn, &QPushButton::clicked, this, &Tfrmqitacanshu::PicSelectBtnClick);
    connect(Save1Btn, &QPushButton::clicked, this, &Tfrmqitacanshu::Save1BtnClick);
    connect(Cancel1Btn, &QPushButton::clicked, this, &QDialog::reject);
    connect(PathSelectBtn, &QPushButton::clicked, this, &Tfrmqitacanshu::PathSelectBtnClick);
    connect(Save2Btn, &QPushButton::clicked, this, &Tfrmqitacanshu::Save2BtnClick);
    connect(Cancel2Btn, &QPushButton::clicked, this, &QDialog::reject);
    // Called last because it fills the controls created above and builds m_shared from
    // sharedScreen(), whose lambdas read those controls.
    FormShow();
}

bool Tfrmqitacanshu::eventFilter(QObject *o, QEvent *e)
{
    if (o == Image1 && e->type() == QEvent::MouseButtonDblClick) {
        Image1DblClick();
        // Returning true keeps the double-click from reaching the label itself.
        return true;
    }
    return QDialog::eventFilter(o, e);
}

void Tfrmqitacanshu::showPicture(const QString &file)
{
    QImageReader reader(file);
    const QImage img = reader.read();
    // A file that fails to read clears both m_picture and the preview, so callers test
    // m_picture.isNull() afterwards to learn whether it loaded.
    m_picture = img.isNull() ? QPixmap() : QPixmap::fromImage(img);
    Image1->setPixmap(m_picture);
}

void Tfrmqitacanshu::FormShow()
{
    // The dialog always opens on the picture tab.
    PageC1->setCurrentIndex(0);
    try {
        const Settings::Local l = Settings::readLocal();
        const QString pic = l.picpath.trimmed();
        QString file;
        // Path choice: when unset (empty or Settings::notSet()) the code falls back to the
        // background.jpg named by AppPaths::file if that exists; a set path is used only when its
        // file exists; otherwise the path box and preview stay empty.
        if (pic.isEmpty() || pic == Settings::notSet()) {
            const QString def = AppPaths::file(QStringLiteral("background.jpg"));
            if (QFileInfo::exists(def))
                file = def;
        } else if (QFileInfo::exists(pic)) {
            file = pic;
        }
        PicPathEdt->setText(file);
        if (file.isEmpty()) {
            m_picture = QPixmap();
            Image1->clear();
        } else {
            showPicture(file);
        }
        Check1Box->setChecked(l.IsExit);
        // An unset backup folder shows the backup/ folder from AppPaths; Save2BtnClick stores
        // whatever this box holds, so saving turns that default into a stored path.
        DataPathEdt->setText(l.BackPath == Settings::notSet() ? AppPaths::file(QStringLiteral("backup/")) : l.BackPath);

        const Settings::Shared s = Settings::readShared();
        Check2Box->setChecked(s.ishetong);
        Check3Box->setChecked(s.iszhen);
        Check4Box->setChecked(s.isjia);
        Check5Box->setChecked(s.isadd);
        ht_alertEdt->setValue(s.alerhetong);
        zj_alertEdt->setValue(s.alerzhen);
        xj_alertEdt->setValue(s.alerjia);
        BHWSEdt->setValue(s.id_length);
        // Runs after the controls are filled, so collect() gives back exactly what the clerk sees;
        // sharedRow reads the stored values beside it, which lets a later save write only the
        // clerk's changes.
        m_shared = Settings::sharedRow(sharedScreen().collect());
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
    }
}

void Tfrmqitacanshu::PicSelectBtnClick()
{
    const QString file = Dialogs::openFile(this, QStringLiteral("选择图片"), QString(),
                                           QStringLiteral("JPEG Image File (*.jpg);;JPEG Image File (*.jpeg)"));
    // Cancelling the file dialog returns an empty name and changes nothing.
    if (file.isEmpty())
        return;
    showPicture(file);
    // On a failed load the preview is already cleared, while the path box keeps its previous text.
    if (m_picture.isNull()) {
        Msg::failure(this, QStringLiteral("无法载入图片“%1”。").arg(file));
        return;
    }
    PicPathEdt->setText(file);
}

void Tfrmqitacanshu::Image1DblClick()
{
    // m_picture is null when no file has loaded, both at start without a picture and after a
    // failed choice.
    if (m_picture.isNull()) {
        Msg::info(this, QStringLiteral("提醒"), QStringLiteral("暂时还没有选好图片文件！"));
        return;
    }
    TfrmPictureView view(m_picture, this);
    view.exec();
}

void Tfrmqitacanshu::Save1BtnClick()
{
    const QString path = PicPathEdt->text().trimmed();
    // An empty path is ignored without a message, so this tab never stores an empty picture path.
    if (path.isEmpty())
        return;
    try {
        // Read first so the other workstation columns go back unchanged, since writeLocal writes
        // all six columns each time.
        Settings::Local l = Settings::readLocal();
        l.picpath = path;
        Settings::writeLocal(l);
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
        return;
    }
    Msg::info(this, QStringLiteral("成功"), QStringLiteral("背景图片设置成功！"));
}

void Tfrmqitacanshu::PathSelectBtnClick()
{
    const QString dir = Dialogs::folder(this, QStringLiteral("选择备份路径"), DataPathEdt->text());
    // A cancelled folder dialog returns empty and keeps the old text.
    if (!dir.isEmpty())
        DataPathEdt->setText(folderText(dir));
}

RowEdit::Screen Tfrmqitacanshu::sharedScreen()
{
    struct Switch {
        const char *column;
        QCheckBox *box;
    };
    struct Number {
        const char *column;
        TNumberEdit *box;
        const char *caption;
    };
    // Each entry pairs a shared-row column with its control. The lists are captured by value into
    // every lambda, and those lambdas outlive this call inside the returned Screen, so the widget
    // pointers they hold are valid only while the dialog lives.
    const QList<Switch> switches = {{"ishetong", Check2Box}, {"iszhen", Check3Box}, {"isjia", Check4Box}, {"isadd", Check5Box}};
    const QList<Number> numbers = {{"alerhetong", ht_alertEdt, "劳动合同到期提前天数"},
                                   {"alerzhen", zj_alertEdt, "证件复审到期提前天数"},
                                   {"alerjia", xj_alertEdt, "销假到期提前天数"},
                                   {"id_length", BHWSEdt, "编号位数"}};
    RowEdit::Screen s = RowEditScreen(this);
    s.collect = [switches, numbers] {
        QVariantMap v;
        // Switches go in as 0 or 1 ints, matching how readShared reads them back with toInt() !=
        // 0.
        for (const Switch &w : switches)
            v.insert(QString::fromLatin1(w.column), int(w.box->isChecked()));
        for (const Number &n : numbers) {
            int value = 0;
            // The result is ignored: text that does not parse leaves value at 0.
            n.box->value(&value);
            v.insert(QString::fromLatin1(n.column), value);
        }
        return v;
    };
    // Names a column for messages: a switch by its trimmed check-box caption, a number by its
    // fixed caption, anything else by the column name itself.
    s.caption = [switches, numbers](const QString &column) {
        for (const Switch &w : switches)
            if (column == QLatin1String(w.column))
                return w.box->text().trimmed();
        for (const Number &n : numbers)
            if (column == QLatin1String(n.column))
                return QString::fromUtf8(n.caption);
        return column;
    };
    // Puts a stored value back into its control; a column in neither list is ignored.
    s.show = [switches, numbers](const QString &column, const QVariant &stored) {
        for (const Switch &w : switches)
            if (column == QLatin1String(w.column))
                w.box->setChecked(stored.toInt() != 0);
        for (const Number &n : numbers)
            if (column == QLatin1String(n.column))
                n.box->setValue(stored.toInt());
    };
    // Renders a value as text: switches as a yes or no word, everything else as a number; the bool
    // argument is not used here.
    s.text = [switches](const QString &column, const QVariant &v, bool) {
        for (const Switch &w : switches)
            if (column == QLatin1String(w.column))
                return v.toInt() != 0 ? QStringLiteral("是") : QStringLiteral("否");
        return QString::number(v.toInt());
    };
    return s;
}

void Tfrmqitacanshu::Save2BtnClick()
{
    struct Num {
        TNumberEdit *edit;
        int value;
    } nums[] = {{ht_alertEdt, 0}, {zj_alertEdt, 0}, {xj_alertEdt, 0}, {BHWSEdt, 0}};
    // Every box must parse before any range check, and the first bad one in screen order gets the
    // message and the focus.
    for (Num &n : nums)
        if (!n.edit->value(&n.value)) {
            Msg::failure(this, QStringLiteral("“%1”不是有效的整数。").arg(n.edit->text()));
            n.edit->setFocus();
            return;
        }
    // Shows the reason and puts the cursor in the offending box; it is used with return, so each
    // failed check ends the click.
    auto refuse = [this](QWidget *focus, const char *text) {
        Msg::info(this, QStringLiteral("提醒"), QString::fromUtf8(text));
        focus->setFocus();
    };
    // Zero is refused for each count; negatives never get this far because value() already
    // returned false for them.
    if (nums[0].value == 0)
        return refuse(ht_alertEdt, "合同到期提醒天数不能为零！");
    if (nums[1].value == 0)
        return refuse(zj_alertEdt, "证件复审到期提醒天数不能为零！");
    if (nums[2].value == 0)
        return refuse(xj_alertEdt, "销假到期提醒天数不能为零！");
    if (nums[3].value == 0)
        return refuse(BHWSEdt, "编号位数不能为零！");
    // The numbering width must be 1 to 8: 8 passes, and 9 or more is refused.
    if (nums[3].value >= 9)
        return refuse(BHWSEdt, "编号位数最多只能为8位！");
    try {
        // Shared columns are saved first; a Cancelled outcome ends the click before the
        // workstation row is written, so Check1Box and the data path are not saved then either.
        if (Settings::saveShared(m_shared, sharedScreen()) == RowEdit::Outcome::Cancelled)
            return;
        Settings::Local l = Settings::readLocal();
        l.IsExit = Check1Box->isChecked();
        const QString path = DataPathEdt->text().trimmed();
        // An emptied path box stores Settings::notSet(), which FormShow maps back to the default
        // backup folder.
        l.BackPath = path.isEmpty() ? Settings::notSet() : path;
        Settings::writeLocal(l);
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
        return;
    }
    // Reached only after both rows were written.
    Msg::info(this, QStringLiteral("提示"), QStringLiteral("各参数保存成功！"));
}

// Compares the trimmed operator name with the fixed super-user name, so only that account on the
// server sees the network tab.
bool Tfrmqitacanshu::showsNetwork() { return IsLocalServer && CurrentOperator.trimmed() == QStringLiteral("管理员"); }

void Tfrmqitacanshu::NetPasswordBtnClick()
{
    if (!Msg::ask(this, QStringLiteral("提示"),
                  QStringLiteral("更换网络密码后，每台工作站都要在连接设置中填写新密码才能连接。\n确实要更换网络密码吗？")))
        return;
    const QString password = LocalDbService::newNetworkPassword();
    QString error;
    // The database gets the new password first; the local service file is written only when that
    // succeeded, and error carries the message of whichever step failed.
    if (!Schema::setNetworkPassword(DM->db(), password, &error) ||
        !LocalDbService(AppPaths::programDir()).setNetworkPassword(password, &error)) {
        Msg::failure(this, error);
        return;
    }
    // The box changes only after both writes succeeded.
    NetPasswordEdt->setText(password);
    Msg::info(this, QStringLiteral("提示"), QStringLiteral("网络密码已更换，请在每台工作站的连接设置中填写新密码。"));
}
