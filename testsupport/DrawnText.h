// The words a widget draws, as a user reads them: the widget is rendered
// onto a device that keeps each piece of text drawn (with where it was
// drawn) and draws nothing else. Text a widget paints into a picture of its
// own first (the platform layer's windows) is not seen.
#pragma once
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QStringList>
#include <QTextItem>
#include <QWidget>

#include <vector>

namespace testsupport {

struct DrawnText {
    QString text;
    QPointF at;  // the baseline's start, in the widget's coordinates
};

class TextRecorder : public QPaintDevice {
public:
    explicit TextRecorder(QSize size) : size_(size) {}
    QPaintEngine* paintEngine() const override { return &engine_; }
    const std::vector<DrawnText>& Texts() const { return engine_.texts; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return size_.width();
        case PdmHeight: return size_.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    struct Engine : QPaintEngine {
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& state) override
        {
            if (state.state() & DirtyTransform)
                transform = state.transform();
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF& p, const QTextItem& item) override
        {
            texts.push_back({item.text(), transform.map(p)});
        }
        Type type() const override { return QPaintEngine::User; }
        QTransform transform;
        std::vector<DrawnText> texts;
    };
    QSize size_;
    mutable Engine engine_;
};

// The texts the widget (and its children) draw, in drawing order.
inline std::vector<DrawnText> drawnTexts(QWidget* widget)
{
    TextRecorder recorder(widget->size());
    widget->render(&recorder);
    return recorder.Texts();
}

} // namespace testsupport
