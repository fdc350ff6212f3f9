#pragma once
// Page setup of the preview and the designer: the system's page setup dialog
// when a printer is installed, otherwise the program's own (paper, orientation,
// margins), so PDF output can be set up on a machine without printers.
#include <QDialog>
#include <QPageLayout>

class QComboBox;
class QDoubleSpinBox;
class QRadioButton;

class TPageSetupForm : public QDialog {
    Q_OBJECT
public:
    explicit TPageSetupForm(const QPageLayout &layout, QWidget *parent = nullptr);
    QPageLayout pageLayout() const;

    QComboBox *PaperCmb;
    QRadioButton *PortraitRb, *LandscapeRb;
    QDoubleSpinBox *LeftEdt, *TopEdt, *RightEdt, *BottomEdt;

private:
    QSizeF m_custom;
};

namespace PageSetup {
// Lets the operator change the layout; false when cancelled.
bool edit(QWidget *parent, QPageLayout *layout);
}
