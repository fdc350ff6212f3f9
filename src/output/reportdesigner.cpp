/*
 * Interactive editor for a ReportTemplate, with the bands stacked top to bottom and drawn at
 * m_scale pixels per millimetre. TRMDesignerForm owns the template, the selection (band and object
 * index, -1 when none) and an undo stack of whole-template copies. TRMDesignCanvas reads the
 * template through the form and changes it directly while dragging. Every editing path calls
 * snapshot() before its first change and changed() afterwards, which marks the template modified,
 * resizes the canvas and refreshes the property panel. The panel shows the selection through
 * loadPanel() and writes back through ApplyBtnClick(), and closing asks to save when there are
 * unsaved changes.
 */
#include "output/reportdesigner.h"
#include "ground/msgbox.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include "output/pagesetup.h"
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

using namespace Report;

namespace {
// Layout constants in millimetres, except kHandle, which is in pixels and so keeps the same size
// at every zoom.
constexpr double kLabelMm = 5.0;   // band caption strip above each band
constexpr double kGapMm = 2.0;
constexpr int kHandle = 7;         // resize handle, pixels
constexpr double kSnap = 0.5;      // mm

// Rounds to the nearest 0.5 mm; e.g. 3.74 → 7.48 half-steps → 7 → 3.5 mm.
double snap(double v) { return std::round(v / kSnap) * kSnap; }
}  // namespace

// ---------------------------------------------------------------- canvas

TRMDesignCanvas::TRMDesignCanvas(TRMDesignerForm *form) : QWidget(form), m_form(form)
{
    // Mouse tracking lets mouseMoveEvent switch the cursor over band edges even when no button is
    // held.
    setObjectName(QStringLiteral("DesignCanvas"));
    setMouseTracking(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xe8, 0xe8, 0xe8));
    setPalette(pal);
    relayout();
}

void TRMDesignCanvas::setScale(double s)
{
    // Zoom stays between 1 and 8 pixels per millimetre; the zoom buttons step it by 0.5.
    m_scale = qBound(1.0, s, 8.0);
    relayout();
}

// The canvas lives in a scroll area, so it resizes itself to its size hint after any change to
// zoom, band heights or page size.
void TRMDesignCanvas::relayout()
{
    resize(sizeHint());
    update();
}

// Returns the pixel y of a band's drawing area, which lies below its caption strip. For example
// band 1, after a 20 mm band 0, is at 2 + 5 + 20 + 2 + 5 = 34 mm times the scale. An index past
// the last band gives the position after the last band.
double TRMDesignCanvas::bandTop(int band) const
{
    double y = kGapMm;
    const auto &bands = m_form->templ().bands;
    for (int i = 0; i < band && i < bands.size(); ++i)
        y += kLabelMm + bands[i].height + kGapMm;
    return (y + kLabelMm) * m_scale;
}

// Object coordinates are millimetres relative to the left margin and the band's top, so the page
// gap and left margin are added here.
QPointF TRMDesignCanvas::toCanvas(int band, const QPointF &mm) const
{
    const ReportTemplate &t = m_form->templ();
    return QPointF((kGapMm + t.marginLeft + mm.x()) * m_scale, bandTop(band) + mm.y() * m_scale);
}

QRectF TRMDesignCanvas::objectRect(int band, int object) const
{
    const ReportObject &o = m_form->templ().bands[band].objects[object];
    const QPointF tl = toCanvas(band, o.rect.topLeft());
    return QRectF(tl, QSizeF(o.rect.width() * m_scale, o.rect.height() * m_scale));
}

// Width is the page plus a gap on each side; height reaches the bottom of the last band plus three
// gaps, or a single caption strip when there are no bands.
QSize TRMDesignCanvas::sizeHint() const
{
    const ReportTemplate &t = m_form->templ();
    const int n = int(t.bands.size());
    const double h = (n ? bandTop(n - 1) / m_scale + t.bands.last().height : kLabelMm) + kGapMm * 3;
    return QSize(int((t.pageSize().width() + 2 * kGapMm) * m_scale), int(h * m_scale));
}

void TRMDesignCanvas::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const ReportTemplate &t = m_form->templ();
    const double s = m_scale;
    const double pageX = kGapMm * s;
    const double pageW = t.pageSize().width() * s;
    const double left = (kGapMm + t.marginLeft) * s;
    const double right = pageX + pageW - t.marginRight * s;
    QFont labelFont = font();
    // Caption text is 60% of the strip height in pixels, but never below 9 px.
    labelFont.setPixelSize(qMax(9, int(kLabelMm * s * 0.6)));
    for (int b = 0; b < t.bands.size(); ++b) {
        const ReportBand &band = t.bands[b];
        const double top = bandTop(b);
        const QRectF label(pageX, top - kLabelMm * s, pageW, kLabelMm * s);
        // The caption is highlighted only when the band itself is selected and no object in it is.
        p.fillRect(label, b == m_form->selectedBand() && m_form->selectedObject() < 0 ? QColor(0xb0, 0xc8, 0xf0) : QColor(0xd0, 0xd8, 0xe8));
        p.setPen(Qt::black);
        p.setFont(labelFont);
        p.drawText(label.adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   bandCaption(band.kind) + QStringLiteral("  %1 mm").arg(band.height, 0, 'f', 1) + (band.stretch ? QStringLiteral("  可伸展") : QString()));
        const QRectF area(pageX, top, pageW, band.height * s);
        p.fillRect(area, Qt::white);
        // Dashed lines mark the left and right margins inside each band.
        p.setPen(QPen(QColor(0xc0, 0xc0, 0xc0), 1, Qt::DashLine));
        p.drawLine(QPointF(left, top), QPointF(left, area.bottom()));
        p.drawLine(QPointF(right, top), QPointF(right, area.bottom()));
        p.setPen(QPen(QColor(0x70, 0x70, 0x90), 1));
        p.drawLine(area.bottomLeft(), area.bottomRight());
        for (int i = 0; i < band.objects.size(); ++i) {
            const ReportObject &o = band.objects[i];
            const QRectF r = objectRect(b, i);
            // Line width scales with zoom but is never thinner than one pixel.
            QPen pen(Qt::black, qMax(1.0, o.lineWidth * s));
            if (o.kind == ObjectKind::Line) {
                p.setPen(pen);
                p.drawLine(r.topLeft(), r.bottomRight());
            } else if (o.kind == ObjectKind::Rect) {
                p.setPen(pen);
                p.drawRect(r);
            } else {
                // Text and picture objects always get a dotted outline so their bounds stay
                // visible, and the chosen frame sides are drawn over it.
                p.setPen(QPen(QColor(0xa0, 0xa0, 0xa0), 1, Qt::DotLine));
                p.drawRect(r);
                if (o.frame) {
                    p.setPen(pen);
                    if (o.frame & FrameLeft) p.drawLine(r.topLeft(), r.bottomLeft());
                    if (o.frame & FrameTop) p.drawLine(r.topLeft(), r.topRight());
                    if (o.frame & FrameRight) p.drawLine(r.topRight(), r.bottomRight());
                    if (o.frame & FrameBottom) p.drawLine(r.bottomLeft(), r.bottomRight());
                }
                QFont f(o.fontFamily);
                // Points become millimetres (× 25.4 / 72) and then pixels. For example 10 pt at
                // scale 3 gives 3.53 mm × 3 = 10.6, so 10 px. The minimum is 6 px.
                f.setPixelSize(qMax(6, int(o.fontSize * 25.4 / 72.0 * s)));
                f.setBold(o.bold);
                p.setFont(f);
                p.setPen(o.kind == ObjectKind::Picture ? QColor(0x40, 0x60, 0xa0) : Qt::black);
                // Alignment indexes match the panel combos: 0 left/top, 1 centre, 2 right/bottom.
                // Any other vertical value centres the text.
                int flags = o.hAlign == 1 ? Qt::AlignHCenter : o.hAlign == 2 ? Qt::AlignRight : Qt::AlignLeft;
                flags |= o.vAlign == 0 ? Qt::AlignTop : o.vAlign == 2 ? Qt::AlignBottom : Qt::AlignVCenter;
                if (o.wordWrap)
                    flags |= Qt::TextWordWrap;
                p.save();
                // Clipping keeps long text from spilling over neighbouring objects.
                p.setClipRect(r);
                // A picture shows a placeholder naming its field instead of image data.
                p.drawText(r.adjusted(2, 1, -2, -1), o.kind == ObjectKind::Picture ? Qt::AlignCenter | Qt::TextWordWrap : flags,
                           o.kind == ObjectKind::Picture ? QStringLiteral("图片 [%1]").arg(o.field) : o.text);
                p.restore();
            }
            // The selected object gets a blue outline and a solid resize handle centred on its
            // bottom-right corner.
            if (b == m_form->selectedBand() && i == m_form->selectedObject()) {
                p.setPen(QPen(QColor(0x20, 0x60, 0xff), 1));
                p.setBrush(Qt::NoBrush);
                p.drawRect(r.adjusted(-1, -1, 1, 1));
                p.fillRect(QRectF(r.right() - kHandle / 2.0, r.bottom() - kHandle / 2.0, kHandle, kHandle), QColor(0x20, 0x60, 0xff));
            }
        }
    }
}

// Hit testing runs in a fixed order: the selected object's resize handle, then each band's
// objects, then that band's bottom edge, then its caption and area. A click on none of these
// clears the selection.
void TRMDesignCanvas::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const QPointF pos = e->position();
    const ReportTemplate &t = m_form->templ();
    m_drag = Drag::None;
    // Reset so the next move takes a fresh undo snapshot before it changes anything.
    m_snapshotTaken = false;
    m_pressPos = pos;
    // Resize handle of the selected object.
    if (m_form->selected()) {
        const QRectF r = objectRect(m_form->selectedBand(), m_form->selectedObject());
        // The handle's hit area is twice the size of the drawn square, so it is easier to grab.
        if (QRectF(r.right() - kHandle, r.bottom() - kHandle, 2 * kHandle, 2 * kHandle).contains(pos)) {
            m_drag = Drag::Resize;
            m_startRect = m_form->selected()->rect;
            return;
        }
    }
    for (int b = 0; b < t.bands.size(); ++b) {
        // Objects are searched last to first because later objects are painted over earlier ones.
        for (int i = int(t.bands[b].objects.size()) - 1; i >= 0; --i) {
            QRectF r = objectRect(b, i);
            // Objects thinner than 6 px, such as lines, get a 3 px margin on each side so they can
            // still be clicked.
            if (r.height() < 6)
                r.adjust(0, -3, 0, 3);
            if (r.width() < 6)
                r.adjust(-3, 0, 3, 0);
            if (r.contains(pos)) {
                m_form->select(b, i);
                m_drag = Drag::Move;
                m_startRect = t.bands[b].objects[i].rect;
                return;
            }
        }
        const double bottom = bandTop(b) + t.bands[b].height * m_scale;
        // A press within 4 px of a band's bottom edge starts dragging its height.
        if (qAbs(pos.y() - bottom) <= 4) {
            m_form->select(b, -1);
            m_drag = Drag::BandHeight;
            m_dragBand = b;
            m_startHeight = t.bands[b].height;
            return;
        }
        // Clicking the caption strip or empty band area selects the band alone.
        if (pos.y() >= bandTop(b) - kLabelMm * m_scale && pos.y() < bottom) {
            m_form->select(b, -1);
            return;
        }
    }
    m_form->select(-1, -1);
}

void TRMDesignCanvas::mouseMoveEvent(QMouseEvent *e)
{
    const QPointF pos = e->position();
    // With no drag in progress only the cursor is updated: a vertical-resize cursor over any
    // band's bottom edge.
    if (m_drag == Drag::None || !(e->buttons() & Qt::LeftButton)) {
        const ReportTemplate &t = m_form->templ();
        Qt::CursorShape shape = Qt::ArrowCursor;
        for (int b = 0; b < t.bands.size(); ++b)
            if (qAbs(pos.y() - (bandTop(b) + t.bands[b].height * m_scale)) <= 4)
                shape = Qt::SizeVerCursor;
        setCursor(shape);
        return;
    }
    // Pointer travel since the press, in millimetres.
    const QPointF d = (pos - m_pressPos) / m_scale;
    // The undo snapshot is taken only once the pointer has moved a quarter millimetre. A plain
    // click therefore adds no undo entry and does not mark the template modified.
    if (!m_snapshotTaken) {
        if (qAbs(d.x()) < kSnap / 2 && qAbs(d.y()) < kSnap / 2)
            return;
        m_form->snapshot();
        m_snapshotTaken = true;
    }
    ReportTemplate &t = m_form->templ();
    if (m_drag == Drag::BandHeight) {
        // Band height snaps to 0.5 mm and never goes below 1 mm.
        t.bands[m_dragBand].height = qMax(1.0, snap(m_startHeight + d.y()));
    } else if (ReportObject *o = m_form->selected()) {
        if (m_drag == Drag::Move) {
            // Positions snap and are kept from going negative; there is no upper bound here.
            o->rect.moveTo(qMax(0.0, snap(m_startRect.x() + d.x())), qMax(0.0, snap(m_startRect.y() + d.y())));
        } else {
            // Lines may shrink to zero width or height (horizontal or vertical lines); other
            // objects keep at least 1 mm.
            const double minSide = (o->kind == ObjectKind::Line) ? 0.0 : 1.0;
            o->rect.setWidth(qMax(minSide, snap(m_startRect.width() + d.x())));
            o->rect.setHeight(qMax(minSide, snap(m_startRect.height() + d.y())));
        }
    }
    // Called on every move so the canvas size and the panel's numbers follow the drag.
    m_form->changed();
}

// Ends any drag; the snapshot flag is reset on the next press.
void TRMDesignCanvas::mouseReleaseEvent(QMouseEvent *)
{
    m_drag = Drag::None;
    m_dragBand = -1;
}

// ---------------------------------------------------------------- form

TRMDesignerForm::TRMDesignerForm(const QString &path, QWidget *parent) : QDialog(parent), m_path(path)
{
    setObjectName(QStringLiteral("TRMDesignerForm"));
    // On a failed load the whole dialog is disabled, and reject() then skips the save question.
    m_loaded = ReportTemplate::load(path, &m_t, &m_loadError);
    setWindowTitle(QStringLiteral("报表设计 - ") + QFileInfo(path).fileName());
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(1180, 800);
    buildUi();
    if (!m_loaded)
        setEnabled(false);
}

void TRMDesignerForm::buildUi()
{
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("DesignToolBar"));
    // Adds a toolbar action with an object name so it can be found by name.
    auto add = [&](const char *name, const QString &text, auto slot) {
        QAction *a = bar->addAction(text, this, slot);
        a->setObjectName(QString::fromLatin1(name));
    };
    add("SaveBtn", QStringLiteral("保存"), [this] { SaveBtnClick(); });
    add("UndoBtn", QStringLiteral("撤销"), [this] { UndoBtnClick(); });
    bar->addSeparator();
    add("AddTextBtn", QStringLiteral("添加文本"), [this] { AddObject(ObjectKind::Text); });
    add("AddPictureBtn", QStringLiteral("添加图片"), [this] { AddObject(ObjectKind::Picture); });
    add("AddLineBtn", QStringLiteral("添加线条"), [this] { AddObject(ObjectKind::Line); });
    add("AddRectBtn", QStringLiteral("添加矩形"), [this] { AddObject(ObjectKind::Rect); });
    add("DeleteBtn", QStringLiteral("删除"), [this] { DeleteBtnClick(); });
    bar->addSeparator();
    add("PageSetupBtn", QStringLiteral("页面设置"), [this] { PageSetupBtnClick(); });
    add("ZoomInBtn", QStringLiteral("放大"), [this] { m_canvas->setScale(m_canvas->scale() + 0.5); });
    add("ZoomOutBtn", QStringLiteral("缩小"), [this] { m_canvas->setScale(m_canvas->scale() - 0.5); });
    bar->addSeparator();
    add("CloseBtn", QStringLiteral("关闭"), [this] { reject(); });

    m_canvas = new TRMDesignCanvas(this);
    auto *scroll = new QScrollArea(this);
    scroll->setWidget(m_canvas);
    scroll->setBackgroundRole(QPalette::Dark);

    auto *panel = new QWidget(this);
    panel->setFixedWidth(300);
    auto *form = new QFormLayout(panel);
    // Millimetre spin box from 0 to max with one decimal.
    auto spin = [&](const char *name, double max, double step = 0.5) {
        auto *s = new QDoubleSpinBox(panel);
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(0, max);
        s->setDecimals(1);
        s->setSingleStep(step);
        s->setSuffix(QStringLiteral(" mm"));
        return s;
    };
    m_name = new QLineEdit(panel);
    m_name->setObjectName(QStringLiteral("NameEdt"));
    m_text = new QPlainTextEdit(panel);
    m_text->setObjectName(QStringLiteral("TextEdt"));
    m_text->setFixedHeight(80);
    m_text->setToolTip(QStringLiteral("字段写作 [字段名]；特殊项：[PAGE] [TOTALPAGES] [DATE] [LINE] [COUNT]"));
    m_field = new QLineEdit(panel);
    m_field->setObjectName(QStringLiteral("FieldEdt"));
    m_font = new QComboBox(panel);
    m_font->setObjectName(QStringLiteral("FontCmb"));
    m_font->setEditable(true);
    m_font->addItems({QString::fromLatin1(kDefaultFont), QString::fromLatin1(kTitleFont), QStringLiteral("Noto Sans Mono CJK SC")});
    m_size = new QDoubleSpinBox(panel);
    m_size->setObjectName(QStringLiteral("FontSizeSpin"));
    m_size->setRange(4, 96);
    m_size->setDecimals(1);
    m_bold = new QCheckBox(QStringLiteral("粗体"), panel);
    m_bold->setObjectName(QStringLiteral("BoldChk"));
    m_hAlign = new QComboBox(panel);
    m_hAlign->setObjectName(QStringLiteral("HAlignCmb"));
    m_hAlign->addItems({QStringLiteral("左对齐"), QStringLiteral("居中"), QStringLiteral("右对齐")});
    m_vAlign = new QComboBox(panel);
    m_vAlign->setObjectName(QStringLiteral("VAlignCmb"));
    m_vAlign->addItems({QStringLiteral("顶端"), QStringLiteral("居中"), QStringLiteral("底端")});
    m_frame = new QCheckBox(QStringLiteral("边框"), panel);
    m_frame->setObjectName(QStringLiteral("FrameChk"));
    // Two-state only: the panel can express all frame sides or none.
    m_frame->setTristate(false);
    m_wrap = new QCheckBox(QStringLiteral("自动换行"), panel);
    m_wrap->setObjectName(QStringLiteral("WordWrapChk"));
    m_stretch = new QCheckBox(QStringLiteral("随内容伸展"), panel);
    m_stretch->setObjectName(QStringLiteral("StretchChk"));
    m_x = spin("XSpin", 1000);
    m_y = spin("YSpin", 1000);
    m_w = spin("WSpin", 1000);
    m_h = spin("HSpin", 1000);
    m_bandHeight = spin("BandHeightSpin", 1000);
    m_bandStretch = new QCheckBox(QStringLiteral("栏目可伸展"), panel);
    m_bandStretch->setObjectName(QStringLiteral("BandStretchChk"));
    m_apply = new QPushButton(QStringLiteral("应用(&A)"), panel);
    m_apply->setObjectName(QStringLiteral("ApplyBtn"));
    connect(m_apply, &QPushButton::clicked, this, [this] { ApplyBtnClick(); });

    form->addRow(QStringLiteral("名称："), m_name);
    form->addRow(QStringLiteral("文本："), m_text);
    form->addRow(QStringLiteral("图片字段："), m_field);
    form->addRow(QStringLiteral("字体："), m_font);
    form->addRow(QStringLiteral("字号："), m_size);
    form->addRow(QString(), m_bold);
    form->addRow(QStringLiteral("水平对齐："), m_hAlign);
    form->addRow(QStringLiteral("垂直对齐："), m_vAlign);
    form->addRow(QString(), m_frame);
    form->addRow(QString(), m_wrap);
    form->addRow(QString(), m_stretch);
    form->addRow(QStringLiteral("左："), m_x);
    form->addRow(QStringLiteral("上："), m_y);
    form->addRow(QStringLiteral("宽："), m_w);
    form->addRow(QStringLiteral("高："), m_h);
    form->addRow(QStringLiteral("栏目高度："), m_bandHeight);
    form->addRow(QString(), m_bandStretch);
    form->addRow(QString(), m_apply);

    auto *body = new QHBoxLayout;
    body->addWidget(scroll, 1);
    body->addWidget(panel);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(bar);
    lay->addLayout(body, 1);
    loadPanel();
}

ReportObject *TRMDesignerForm::selected()
{
    // Both indices are range-checked, so stale indices after a delete or undo yield nullptr.
    if (m_band < 0 || m_band >= m_t.bands.size() || m_object < 0 || m_object >= m_t.bands[m_band].objects.size())
        return nullptr;
    return &m_t.bands[m_band].objects[m_object];
}

void TRMDesignerForm::select(int band, int object)
{
    // Out-of-range indices become -1; an object index is kept only when its band is valid.
    m_band = (band >= 0 && band < m_t.bands.size()) ? band : -1;
    m_object = (m_band >= 0 && object >= 0 && object < m_t.bands[m_band].objects.size()) ? object : -1;
    loadPanel();
    m_canvas->update();
}

// Name match is case-insensitive; the first match in band order is returned.
bool TRMDesignerForm::locate(const QString &name, int *band, int *object) const
{
    for (int b = 0; b < m_t.bands.size(); ++b)
        for (int i = 0; i < m_t.bands[b].objects.size(); ++i)
            if (m_t.bands[b].objects[i].name.compare(name, Qt::CaseInsensitive) == 0) {
                *band = b;
                *object = i;
                return true;
            }
    return false;
}

bool TRMDesignerForm::selectByName(const QString &name)
{
    int b = -1, i = -1;
    if (!locate(name, &b, &i))
        return false;
    select(b, i);
    return true;
}

void TRMDesignerForm::loadPanel()
{
    const ReportObject *o = selected();
    const bool band = m_band >= 0;
    // Object fields are enabled only when an object is selected; band height, band stretch and
    // Apply need only a band.
    for (QWidget *w : std::initializer_list<QWidget *>{m_name, m_text, m_field, m_font, m_size, m_bold, m_hAlign, m_vAlign,
                                                       m_frame, m_wrap, m_stretch, m_x, m_y, m_w, m_h})
        w->setEnabled(o != nullptr);
    m_bandHeight->setEnabled(band);
    m_bandStretch->setEnabled(band);
    m_apply->setEnabled(band);
    if (o) {
        const bool text = o->kind == ObjectKind::Text;
        m_name->setText(o->name);
        m_text->setPlainText(o->text);
        m_text->setEnabled(text);
        m_field->setText(o->field);
        m_field->setEnabled(o->kind == ObjectKind::Picture);
        m_font->setCurrentText(o->fontFamily);
        m_size->setValue(o->fontSize);
        m_bold->setChecked(o->bold);
        m_hAlign->setCurrentIndex(o->hAlign);
        m_vAlign->setCurrentIndex(o->vAlign);
        // Checked only when every side is framed; partial frames show as unchecked.
        m_frame->setChecked(o->frame == FrameAll);
        m_wrap->setChecked(o->wordWrap);
        m_stretch->setChecked(o->stretch);
        m_x->setValue(o->rect.x());
        m_y->setValue(o->rect.y());
        m_w->setValue(o->rect.width());
        m_h->setValue(o->rect.height());
        // Font, alignment, wrap and stretch apply only to text objects, so they are disabled for
        // the others.
        for (QWidget *w : std::initializer_list<QWidget *>{m_font, m_size, m_bold, m_hAlign, m_vAlign, m_wrap, m_stretch})
            w->setEnabled(text);
    } else {
        m_name->clear();
        m_text->clear();
        m_field->clear();
    }
    if (band) {
        m_bandHeight->setValue(m_t.bands[m_band].height);
        m_bandStretch->setChecked(m_t.bands[m_band].stretch);
    }
}

// Stores a full copy of the template and keeps at most the 100 most recent copies, dropping the
// oldest.
void TRMDesignerForm::snapshot()
{
    m_undo.append(m_t);
    if (m_undo.size() > 100)
        m_undo.removeFirst();
    m_modified = true;
}

// Refreshes everything that depends on the template after an edit.
void TRMDesignerForm::changed()
{
    m_modified = true;
    m_canvas->relayout();
    loadPanel();
}

void TRMDesignerForm::ApplyBtnClick()
{
    if (m_band < 0)
        return;
    ReportObject *o = selected();
    if (o) {
        // The duplicate-name check runs before snapshot(), so a rejected Apply leaves no undo
        // entry. An empty name is not checked.
        const QString name = m_name->text().trimmed();
        int b = -1, i = -1;
        if (!name.isEmpty() && locate(name, &b, &i) && (b != m_band || i != m_object)) {
            Msg::warn(this, QStringLiteral("提示"), QStringLiteral("对象名称“%1”已经存在！").arg(name));
            return;
        }
    }
    snapshot();
    o = selected();
    if (o) {
        o->name = m_name->text().trimmed();
        if (o->kind == ObjectKind::Text) {
            o->text = m_text->toPlainText();
            o->fontFamily = m_font->currentText().trimmed().isEmpty() ? QString::fromLatin1(kDefaultFont) : m_font->currentText().trimmed();
            o->fontSize = m_size->value();
            o->bold = m_bold->isChecked();
            o->hAlign = m_hAlign->currentIndex();
            o->vAlign = m_vAlign->currentIndex();
            o->wordWrap = m_wrap->isChecked();
            o->stretch = m_stretch->isChecked();
        }
        if (o->kind == ObjectKind::Picture)
            o->field = m_field->text().trimmed();
        if (o->kind == ObjectKind::Text || o->kind == ObjectKind::Picture)
            o->frame = m_frame->isChecked() ? FrameAll : (o->frame == FrameAll ? FrameNone : o->frame);
        // Position and size are written for every kind, including lines and rectangles.
        o->rect = QRectF(m_x->value(), m_y->value(), m_w->value(), m_h->value());
    }
    // Band settings are applied even when only a band is selected; height is kept at 1 mm or more.
    m_t.bands[m_band].height = qMax(1.0, m_bandHeight->value());
    m_t.bands[m_band].stretch = m_bandStretch->isChecked();
    changed();
}

void TRMDesignerForm::AddObject(ObjectKind kind)
{
    if (m_t.bands.isEmpty())
        return;
    // The object goes into the selected band, else the last MasterData band, else band 0.
    int band = m_band;
    if (band < 0) {
        band = 0;
        for (int b = 0; b < m_t.bands.size(); ++b)
            if (m_t.bands[b].kind == BandKind::MasterData)
                band = b;
    }
    snapshot();
    ReportObject o;
    o.kind = kind;
    const char *prefix = kind == ObjectKind::Text ? "Memo" : kind == ObjectKind::Picture ? "Picture" : kind == ObjectKind::Line ? "Line" : "Shape";
    // Uses the lowest free number; e.g. with Memo1 and Memo2 taken the new text object is Memo3.
    int n = 1;
    while (m_t.hasObject(QString::fromLatin1(prefix) + QString::number(n)))
        ++n;
    o.name = QString::fromLatin1(prefix) + QString::number(n);
    // Default height is the band height minus 1 mm, kept between 1 and 6 mm; a 4 mm band gives 3
    // mm.
    const double h = qMin(6.0, qMax(1.0, m_t.bands[band].height - 1));
    switch (kind) {
    case ObjectKind::Text:
        o.rect = QRectF(2, 0.5, 30, h);
        o.text = QStringLiteral("文本");
        break;
    case ObjectKind::Picture:
        // Pictures are at least 30 mm tall, which can reach past a shorter band.
        o.rect = QRectF(2, 0.5, 25, qMax(h, 30.0));
        o.field = QStringLiteral("Photo");
        o.frame = FrameAll;
        break;
    case ObjectKind::Line:
        // A zero-height rectangle is a horizontal line, placed halfway down the default height.
        o.rect = QRectF(2, h / 2, 40, 0);
        break;
    case ObjectKind::Rect:
        o.rect = QRectF(2, 0.5, 30, h);
        break;
    }
    m_t.bands[band].objects.append(o);
    select(band, int(m_t.bands[band].objects.size()) - 1);
    changed();
}

void TRMDesignerForm::DeleteBtnClick()
{
    if (!selected())
        return;
    snapshot();
    m_t.bands[m_band].objects.removeAt(m_object);
    // After deletion the band stays selected without an object.
    select(m_band, -1);
    changed();
}

void TRMDesignerForm::UndoBtnClick()
{
    if (m_undo.isEmpty())
        return;
    // Restores the state before the last snapshot. select() re-validates the indices because the
    // restored template may have fewer bands or objects.
    m_t = m_undo.takeLast();
    m_modified = true;
    select(m_band, m_object);
    changed();
}

// Returns false on failure so reject() can keep the dialog open; only a successful save clears the
// modified flag.
bool TRMDesignerForm::SaveBtnClick()
{
    QString error;
    if (!m_t.save(m_path, &error)) {
        Msg::error(this, QStringLiteral("错误"), error);
        return false;
    }
    m_modified = false;
    return true;
}

void TRMDesignerForm::PageSetupBtnClick()
{
    // Builds the layout from the template's stored width and height, with orientation kept
    // separately.
    QPageLayout l(QPageSize(QSizeF(m_t.pageWidth, m_t.pageHeight), QPageSize::Millimeter),
                  m_t.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                  QMarginsF(m_t.marginLeft, m_t.marginTop, m_t.marginRight, m_t.marginBottom), QPageLayout::Millimeter);
    if (!PageSetup::edit(this, &l))
        return;
    const QSizeF s = l.pageSize().size(QPageSize::Millimeter);
    const QMarginsF m = l.margins(QPageLayout::Millimeter);
    ReportTemplate t = m_t;
    // Stores the shorter side as width and the longer as height; e.g. 297 × 210 landscape becomes
    // 210 × 297 with landscape set.
    t.pageWidth = qMin(s.width(), s.height());
    t.pageHeight = qMax(s.width(), s.height());
    t.landscape = l.orientation() == QPageLayout::Landscape;
    t.marginLeft = m.left();
    t.marginTop = m.top();
    t.marginRight = m.right();
    t.marginBottom = m.bottom();
    // Checked on a copy: if printable width or height is under 10 mm the template is left
    // unchanged and no undo entry is made.
    if (t.printableWidth() < 10 || t.pageSize().height() - t.marginTop - t.marginBottom < 10) {
        Msg::warn(this, QStringLiteral("提示"), QStringLiteral("页面设置无效：页边距过大。"));
        return;
    }
    snapshot();
    m_t = t;
    changed();
}

void TRMDesignerForm::reject()
{
    // Runs for the Close button and for Escape. Cancel, or Yes followed by a failed save, keeps
    // the dialog open; No closes without saving.
    if (m_modified && m_loaded) {
        const auto b = Msg::askButtons(this, QStringLiteral("提示"), QStringLiteral("报表模板已修改，是否保存？"),
                                       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (b == QMessageBox::Cancel)
            return;
        if (b == QMessageBox::Yes && !SaveBtnClick())
            return;
    }
    QDialog::reject();
}
