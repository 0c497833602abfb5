/*
 * Scales a picture file once to the form's size, passes the result to a callback and closes; the
 * form's own painting draws the same pixmap.
 */
#include "shell/screens/picture_form.h"

#include <QPainter>

Frmtu::Frmtu(QWidget* parent, const QString& pictureFile, std::function<void(const QPixmap&)> handOver)
    : Form(parent, Qt::FramelessWindowHint), file_(pictureFile), handOver_(std::move(handOver))
{
    setObjectName(QStringLiteral("Frmtu"));
    setAttribute(Qt::WA_DeleteOnClose);
    if (parent)
        setGeometry(0, 0, parent->width(), parent->height());
}

void Frmtu::Form_Activate()
{
    picture_ = QPixmap();
    QPixmap source;
    // A missing or unreadable file leaves the picture empty.
    if (!file_.isEmpty() && source.load(file_) && !size().isEmpty())
        picture_ = source.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (handOver_)
        handOver_(picture_);
    // With WA_DeleteOnClose this also deletes the form, deferred to the event loop, so the creator
    // needs no delete.
    close();
}

void Frmtu::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!picture_.isNull())
        p.drawPixmap(0, 0, picture_);
}
