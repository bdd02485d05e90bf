// Writes the program icon into a hicolor icon-theme tree, as the desktop finds it:
//     OUTDIR/NxN/apps/NAME.png   for every size of kAppIconSizes
//     OUTDIR/scalable/apps/NAME.svg
// Run at build time on Qt's offscreen platform: plinkor_icon_theme OUTDIR NAME
#include "res/Pictures.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace {

bool Fail(const QString& what)
{
    std::fprintf(stderr, "plinkor_icon_theme: %s\n", qPrintable(what));
    return false;
}

bool WritePngs(const QString& root, const QString& name)
{
    const QIcon icon = AppIcon();
    for (int size : kAppIconSizes) {
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(root).arg(size);
        if (!QDir().mkpath(dir)) return Fail(QStringLiteral("cannot make %1").arg(dir));
        // Ratio 1: the icon's own picture at this size, never a smoothed copy of another.
        const QImage image = icon.pixmap(QSize(size, size), 1.0).toImage();
        if (image.size() != QSize(size, size))
            return Fail(QStringLiteral("the icon has no %1 px picture").arg(size));
        const QString path = QStringLiteral("%1/%2.png").arg(dir, name);
        if (!image.save(path, "PNG")) return Fail(QStringLiteral("cannot write %1").arg(path));
    }
    return true;
}

bool WriteSvg(const QString& root, const QString& name)
{
    const QString dir = root + QStringLiteral("/scalable/apps");
    if (!QDir().mkpath(dir)) return Fail(QStringLiteral("cannot make %1").arg(dir));
    QFile file(QStringLiteral("%1/%2.svg").arg(dir, name));
    const QByteArray svg = AppIconSvg();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(svg) != svg.size())
        return Fail(QStringLiteral("cannot write %1").arg(file.fileName()));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: plinkor_icon_theme OUTDIR NAME\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    const QString root = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);
    return WritePngs(root, name) && WriteSvg(root, name) ? 0 : 1;
}
