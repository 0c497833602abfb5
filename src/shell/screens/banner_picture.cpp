/*
 * Paints the gradient over a new pixmap, then the application title on top, centred in height and
 * starting textLeft pixels from the left.
 */
#include "shell/screens/banner_picture.h"

#include "platform/Dialogs.h"

#include <QLinearGradient>
#include <QPainter>

QPixmap BannerPicture(const QSize& size, const QGradientStops& stops, int pointSize, int textLeft)
{
    QPixmap pix(size);
    QPainter p(&pix);
    QLinearGradient g(0, 0, pix.width(), 0);
    g.setStops(stops);
    // A new pixmap has undefined content, so the fill covers its whole area.
    p.fillRect(pix.rect(), g);
    QFont f = p.font();
    f.setPointSize(pointSize);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(pix.rect().adjusted(textLeft, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, Dialogs::AppTitle());
    return pix;
}
