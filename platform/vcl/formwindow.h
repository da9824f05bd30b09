// The Qt widgets of a form: the top-level window with its menu bar and the client area, whose
// backing image is the form's canvas. Inside the layer only.
#pragma once

#include <QImage>
#include <QWidget>

class QMenuBar;
class TForm;

namespace vcl {

class ClientArea : public QWidget {
public:
    ClientArea(TForm* form, QWidget* parent);
    QImage backing; // the form's canvas; RGB32, the client area's size once made

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TForm* form_;
};

class FormWindow : public QWidget {
public:
    explicit FormWindow(TForm* form);
    ClientArea* Client() const { return client_; }
    QMenuBar* MenuBar() const { return menuBar_; }
    QMenuBar* EnsureMenuBar();
    int MenuBarHeight() const;
    // Places the menu bar and the client area in the window.
    void LayoutChildren();
    TForm* Form() const { return form_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TForm* form_;
    QMenuBar* menuBar_ = nullptr;
    ClientArea* client_;
};

} // namespace vcl
