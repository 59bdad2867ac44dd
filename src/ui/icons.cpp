// SPDX-License-Identifier: GPL-3.0-or-later
#include "icons.h"

#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QImageReader>
#include <QMap>
#include <QPainter>
#include <QPixmap>

namespace
{
constexpr int Sizes[] = {KELBO_ICON_SIZES};

// An icon made of the pictures rendered for it, each read the first time a size near it is asked
// for. QIcon's own file icons read every file at once, and each through a format check that loads
// every image plug-in installed: this reads the PNG it needs and nothing else.
class RenderedIconEngine final : public QIconEngine
{
public:
    explicit RenderedIconEngine(const QString &name)
    {
        for (const int size : Sizes) {
            const QString path = QStringLiteral(":/icons/%1-%2.png").arg(name).arg(size);
            if (QFile::exists(path))
                m_paths.insert(size, path);
        }
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override
    {
        const QSize pixels = size * scale;
        const int side = qMax(pixels.width(), pixels.height());
        if (m_paths.isEmpty() || side <= 0)
            return {};
        // The smallest picture at least as big, else the biggest.
        int best = m_paths.lastKey();
        for (auto it = m_paths.cbegin(); it != m_paths.cend(); ++it) {
            if (it.key() >= side) {
                best = it.key();
                break;
            }
        }
        QPixmap &picture = m_read[best];
        if (picture.isNull()) {
            // Told the format and kept from guessing it, the reader asks no image plug-in.
            QImageReader reader(m_paths.value(best), "png");
            reader.setAutoDetectImageFormat(false);
            picture = QPixmap::fromImage(reader.read());
        }
        // A pixmap icon scales the picture to the size and gives it the look of the mode.
        QPixmap result = QIcon(picture).pixmap(pixels, 1.0, mode, state);
        result.setDevicePixelRatio(scale);
        return result;
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, scaledPixmap(rect.size(), mode, state, scale));
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        return m_paths.isEmpty() ? QSize() : size;
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (auto it = m_paths.cbegin(); it != m_paths.cend(); ++it)
            sizes.append(QSize(it.key(), it.key()));
        return sizes;
    }

    bool isNull() override { return m_paths.isEmpty(); }
    QString key() const override { return QStringLiteral("KelboRendered"); }
    QIconEngine *clone() const override { return new RenderedIconEngine(*this); }

private:
    QMap<int, QString> m_paths;
    QHash<int, QPixmap> m_read;
};
} // namespace

QIcon kelboIcon(const QString &name)
{
    auto *engine = new RenderedIconEngine(name);
    if (engine->isNull()) {
        delete engine;
        return {};
    }
    return QIcon(engine);
}
