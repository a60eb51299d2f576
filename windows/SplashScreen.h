#pragma once

#include <QWidget>

// The About box: a picture with the version in its caption; any key or mouse button closes it.
class SplashScreen : public QWidget
{
    Q_OBJECT
    Q_CLASSINFO("ScriptTypeName", "frmSplash")
public:
    explicit SplashScreen(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
};
