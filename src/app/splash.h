#pragma once
#include <QWidget>

class QLabel;

class TSplashForm : public QWidget {
    Q_OBJECT
public:
    explicit TSplashForm(QWidget *parent = nullptr);
    // Shows the line, repaints, and keeps it on screen for the status pause.
    void SetStatusText(const QString &text);
    QString statusText() const;

private:
    QLabel *LblStatus;
};

extern TSplashForm *SplashForm;
