// Frmtu: the picture form that paints the main window's background. It takes the inner size of the
// window it is made for, paints the picture file stretched to that size, hands the painting over and
// closes itself; without a readable picture it hands over nothing and the background stays blank.
#pragma once

#include "shell/screens/Form.h"

#include <QPixmap>
#include <QWidget>

#include <functional>

class Frmtu : public Form<> {
public:
    // parent: the window whose background is painted; the form covers it from 0, 0.
    Frmtu(QWidget* parent, const QString& pictureFile, std::function<void(const QPixmap&)> handOver);

    // The activation: paints the picture, hands it over (a null pixmap when there is none) and closes.
    void Form_Activate();
    const QPixmap& picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString file_;
    std::function<void(const QPixmap&)> handOver_;
    QPixmap picture_;
};
