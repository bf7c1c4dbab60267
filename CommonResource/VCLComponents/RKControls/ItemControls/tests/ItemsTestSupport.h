// Shared pieces of the item control tests: the Default skin or a skin
// written by a test, a shown and active window, an injected clock and
// themes flag, and the comparison with the committed reference pictures.
#pragma once
#include "Services.h"

#include <QImage>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace itemtest {

// Points the global engine at the Default skin of the program folder.
void UseDefaultSkin();
// Points the global engine at a folder holding one skin file per item
// (name -> XML of the <Skin> element).
void UseSkin(const QString& folder, const std::vector<std::pair<QString, QString>>& files);

// Shows the window at a fixed place and makes it the active one.
void ShowActive(QWidget& window, int w, int h);

// Platform services with a clock and a themes flag the test sets.
class TestServices : public vcl::PlatformServices {
public:
    DWORD now = 100000;
    bool themes = true;
    DWORD TickCount() override { return now; }
    bool ThemesEnabled() override { return themes; }
};

struct InjectedServices {
    std::shared_ptr<TestServices> services = std::make_shared<TestServices>();
    vcl::ScopedServices scope{services};
    TestServices* operator->() { return services.get(); }
};

// The form the tests place controls on: the dark window colour and the
// DejaVu font.
void StyleForm(QWidget& form);

// True when some pixel of the picture within the rectangle has the colour.
bool ShowsColour(const QImage& look, const QRect& where, const QColor& colour);

// Compares with tests/data/<name>.png (at most 8 per channel on at most
// 0.5 % of the pixels); with REEL_WRITE_ITEM_REFERENCES set the picture is
// written instead.
::testing::AssertionResult MatchesReference(const QImage& image, const std::string& name);

} // namespace itemtest
