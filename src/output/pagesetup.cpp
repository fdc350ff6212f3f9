/*
 * Lets the operator pick paper size, orientation and millimetre margins for a QPageLayout.
 * PageSetup::edit is the entry point: it uses the platform's page setup dialog when a printer with
 * native output exists, and otherwise opens TPageSetupForm. The form is built from the incoming
 * layout, and pageLayout() assembles a new layout from the widgets once the dialog is accepted.
 * Paper sizes outside the fixed list are kept in m_custom so they survive a round trip unchanged.
 */
#include "output/pagesetup.h"
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// Standard sizes offered in the paper combo, in this order; each item stores its PageSizeId as int
// data.
const QPageSize::PageSizeId kPapers[] = {QPageSize::A4, QPageSize::A3, QPageSize::A5, QPageSize::B5,
                                         QPageSize::Letter, QPageSize::Legal};

// Margin editor limited to 0–100 mm with one decimal, seeded with the current margin; the object
// name lets callers find it by name.
QDoubleSpinBox *marginBox(QWidget *parent, const char *name, double mm)
{
    auto *b = new QDoubleSpinBox(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setRange(0, 100);
    b->setDecimals(1);
    b->setSuffix(QStringLiteral(" 毫米"));
    b->setValue(mm);
    return b;
}
}

TPageSetupForm::TPageSetupForm(const QPageLayout &layout, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TPageSetupForm"));
    setWindowTitle(QStringLiteral("页面设置"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    PaperCmb = new QComboBox(this);
    PaperCmb->setObjectName(QStringLiteral("PaperCmb"));
    // Current paper size in millimetres, which is the unit the fixed sizes are compared in below.
    const QSizeF current = layout.pageSize().size(QPageSize::Millimeter);
    for (QPageSize::PageSizeId id : kPapers) {
        const QPageSize ps(id);
        const QSizeF mm = ps.size(QPageSize::Millimeter);
        PaperCmb->addItem(QStringLiteral("%1 (%2 × %3 毫米)").arg(ps.name()).arg(mm.width()).arg(mm.height()), int(id));
    }
    // A fixed size matches when both width and height differ by less than 1 mm, e.g. 210.2 × 296.8
    // selects A4. Widths are compared only with widths, so a size stored as 297 × 210 matches no
    // entry. If several match, the last one wins.
    int found = -1;
    for (int i = 0; i < PaperCmb->count(); ++i) {
        const QSizeF mm = QPageSize(QPageSize::PageSizeId(PaperCmb->itemData(i).toInt())).size(QPageSize::Millimeter);
        if (qAbs(mm.width() - current.width()) < 1 && qAbs(mm.height() - current.height()) < 1)
            found = i;
    }
    // No fixed size matched, so a custom entry is added with data -1; pageLayout() maps -1 back to
    // m_custom.
    if (found < 0) {
        PaperCmb->addItem(QStringLiteral("自定义 (%1 × %2 毫米)").arg(current.width()).arg(current.height()), -1);
        found = PaperCmb->count() - 1;
    }
    PaperCmb->setCurrentIndex(found);
    // Kept even when a fixed size matched, but only read when the custom entry is current.
    m_custom = current;

    auto *orientation = new QGroupBox(QStringLiteral("方向"), this);
    PortraitRb = new QRadioButton(QStringLiteral("纵向"), orientation);
    PortraitRb->setObjectName(QStringLiteral("PortraitRb"));
    LandscapeRb = new QRadioButton(QStringLiteral("横向"), orientation);
    LandscapeRb->setObjectName(QStringLiteral("LandscapeRb"));
    (layout.orientation() == QPageLayout::Landscape ? LandscapeRb : PortraitRb)->setChecked(true);
    auto *ol = new QHBoxLayout(orientation);
    ol->addWidget(PortraitRb);
    ol->addWidget(LandscapeRb);
    ol->addStretch();

    // Margins are read in millimetres to match the spin boxes' suffix and the unit pageLayout()
    // writes back.
    const QMarginsF m = layout.margins(QPageLayout::Millimeter);
    auto *margins = new QGroupBox(QStringLiteral("页边距"), this);
    LeftEdt = marginBox(margins, "LeftEdt", m.left());
    TopEdt = marginBox(margins, "TopEdt", m.top());
    RightEdt = marginBox(margins, "RightEdt", m.right());
    BottomEdt = marginBox(margins, "BottomEdt", m.bottom());
    auto *ml = new QGridLayout(margins);
    ml->addWidget(new QLabel(QStringLiteral("左："), margins), 0, 0);
    ml->addWidget(LeftEdt, 0, 1);
    ml->addWidget(new QLabel(QStringLiteral("右："), margins), 0, 2);
    ml->addWidget(RightEdt, 0, 3);
    ml->addWidget(new QLabel(QStringLiteral("上："), margins), 1, 0);
    ml->addWidget(TopEdt, 1, 1);
    ml->addWidget(new QLabel(QStringLiteral("下："), margins), 1, 2);
    ml->addWidget(BottomEdt, 1, 3);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("ButtonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("纸张大小："), PaperCmb);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addWidget(orientation);
    lay->addWidget(margins);
    lay->addWidget(buttons);
}

// Builds the layout from the current widget values, with margins in millimetres; a paper id of -1
// means the custom size captured at construction.
QPageLayout TPageSetupForm::pageLayout() const
{
    const int id = PaperCmb->currentData().toInt();
    const QPageSize size = id < 0 ? QPageSize(m_custom, QPageSize::Millimeter) : QPageSize(QPageSize::PageSizeId(id));
    return QPageLayout(size, LandscapeRb->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(LeftEdt->value(), TopEdt->value(), RightEdt->value(), BottomEdt->value()),
                       QPageLayout::Millimeter);
}

// The system dialog is used only when at least one printer is listed and its output format is
// native. The default printer is preferred, else the first one listed. Either way *layout is
// changed only on acceptance.
bool PageSetup::edit(QWidget *parent, QPageLayout *layout)
{
    // The system's dialog works on installed printers only.
    if (!QPrinterInfo::availablePrinters().isEmpty()) {
        QPrinter printer(QPrinterInfo::defaultPrinter().isNull() ? QPrinterInfo::availablePrinters().first()
                                                                  : QPrinterInfo::defaultPrinter(),
                         QPrinter::HighResolution);
        // A printer that does not use native output cannot drive the system dialog, so control
        // falls through to the program's own form.
        if (printer.outputFormat() == QPrinter::NativeFormat) {
            printer.setPageLayout(*layout);
            QPageSetupDialog dlg(&printer, parent);
            if (dlg.exec() != QDialog::Accepted)
                return false;
            *layout = printer.pageLayout();
            return true;
        }
    }
    // Fallback for machines without a usable printer; it offers the same choices in millimetres.
    TPageSetupForm dlg(*layout, parent);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    *layout = dlg.pageLayout();
    return true;
}
