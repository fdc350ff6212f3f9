#pragma once
// The report designer: a template's page with its bands and objects; objects
// are selected, moved and resized with the mouse, added, deleted and edited
// in the property panel; band heights, page setup, undo, save to the file.
#include "output/reporttemplate.h"
#include <QDialog>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TRMDesignerForm;

class TRMDesignCanvas : public QWidget {
    Q_OBJECT
public:
    explicit TRMDesignCanvas(TRMDesignerForm *form);
    double scale() const { return m_scale; }  // pixels per mm
    void setScale(double s);
    // Canvas position of a point in mm inside a band.
    QPointF toCanvas(int band, const QPointF &mm) const;
    QRectF objectRect(int band, int object) const;  // on the canvas
    double bandTop(int band) const;                 // canvas pixels
    QSize sizeHint() const override;
    void relayout();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    enum class Drag { None, Move, Resize, BandHeight };
    TRMDesignerForm *m_form;
    double m_scale = 3.0;
    Drag m_drag = Drag::None;
    QPointF m_pressPos;
    QRectF m_startRect;
    double m_startHeight = 0;
    int m_dragBand = -1;
    bool m_snapshotTaken = false;
};

class TRMDesignerForm : public QDialog {
    Q_OBJECT
public:
    explicit TRMDesignerForm(const QString &path, QWidget *parent = nullptr);

    bool loaded() const { return m_loaded; }
    QString loadError() const { return m_loadError; }
    Report::ReportTemplate &templ() { return m_t; }
    const QString &path() const { return m_path; }
    bool isModified() const { return m_modified; }
    TRMDesignCanvas *canvas() const { return m_canvas; }

    int selectedBand() const { return m_band; }
    int selectedObject() const { return m_object; }
    Report::ReportObject *selected();
    void select(int band, int object);
    bool selectByName(const QString &name);
    // Position of a named object: band and index; false when absent.
    bool locate(const QString &name, int *band, int *object) const;

    // Commands.
    bool SaveBtnClick();
    void UndoBtnClick();
    void AddObject(Report::ObjectKind kind);
    void DeleteBtnClick();
    void ApplyBtnClick();
    void PageSetupBtnClick();

    // Before a change: keeps the state for undo and marks the template changed.
    void snapshot();
    void changed();  // after a change by the canvas
    bool canUndo() const { return !m_undo.isEmpty(); }

protected:
    void reject() override;

private:
    void loadPanel();
    void buildUi();

    QString m_path;
    Report::ReportTemplate m_t;
    QList<Report::ReportTemplate> m_undo;
    bool m_loaded = false;
    QString m_loadError;
    bool m_modified = false;
    int m_band = -1;
    int m_object = -1;

    TRMDesignCanvas *m_canvas = nullptr;
    QLineEdit *m_name = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QLineEdit *m_field = nullptr;
    QComboBox *m_font = nullptr;
    QDoubleSpinBox *m_size = nullptr;
    QCheckBox *m_bold = nullptr;
    QComboBox *m_hAlign = nullptr;
    QComboBox *m_vAlign = nullptr;
    QCheckBox *m_frame = nullptr;
    QCheckBox *m_wrap = nullptr;
    QCheckBox *m_stretch = nullptr;
    QDoubleSpinBox *m_x = nullptr, *m_y = nullptr, *m_w = nullptr, *m_h = nullptr;
    QDoubleSpinBox *m_bandHeight = nullptr;
    QCheckBox *m_bandStretch = nullptr;
    QPushButton *m_apply = nullptr;
};
