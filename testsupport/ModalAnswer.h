// Answers the message boxes a window under test shows modally: a timer
// finds each visible QMessageBox, hands it to an inspector, and clicks the
// asked-for button with real mouse input, or presses the asked-for key on
// the box.
#pragma once
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

namespace testsupport {

class ModalAnswer {
public:
    struct Seen {
        QString caption, text;
        QMessageBox::Icon icon;
    };
    explicit ModalAnswer(QMessageBox::StandardButton answer) : answer_(answer)
    {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start();
    }
    void SetAnswer(QMessageBox::StandardButton answer) { answer_ = answer; }
    // Presses the key on each box instead (Enter chooses its default button).
    void SetKey(Qt::Key key) { key_ = key; }
    // Called with each box before it is answered.
    std::function<void(QMessageBox&)> inspect;
    std::vector<Seen> seen;

private:
    void Poll()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible() || box->property("answered").toBool())
                continue;
            box->setProperty("answered", true);
            seen.push_back({box->windowTitle(), box->text(), box->icon()});
            if (inspect)
                inspect(*box);
            if (key_) {
                QTest::keyClick(box, key_);
                continue;
            }
            QAbstractButton* button = box->button(answer_);
            if (!button)
                button = box->buttons().value(0);
            QTest::mouseClick(button, Qt::LeftButton);
        }
    }
    QMessageBox::StandardButton answer_;
    Qt::Key key_{};
    QTimer timer_;
};

} // namespace testsupport
