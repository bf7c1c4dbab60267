// The skinned hint window: drawn from the skin item "Hint", on the desktop
// rather than over the application's windows, shown with a short slide or
// fade (100 ms), and not closed by mouse moves over a form's frame, so that
// the hint of a caption button stays up while the mouse crosses the
// caption. A click there closes it.
#pragma once
#include "Hints.h"

class TRKSkinEngine;
class TSkinItem;

namespace formkit {

class TRKHintWindow : public vcl::THintWindow {
    Q_OBJECT
public:
    // engine: where the "Hint" item comes from (null: the program's engine).
    explicit TRKHintWindow(vcl::TComponent* owner = nullptr, TRKSkinEngine* engine = nullptr);

    void ActivateHint(const RECT& r, const QString& hint) override;
    bool IsHintMsg(const vcl::Message& m) const override;

    // The AnimateWindow flags of the last activation (0: shown at once).
    DWORD LastAnimation() const { return lastAnimation_; }

protected:
    void Paint() override;

private:
    void CMTextChanged(vcl::Message& m);
    void CMSkinChanged(vcl::Message& m);
    void ApplySkinFont();

    TRKSkinEngine* engine_;
    TSkinItem* item_ = nullptr;
    bool activating_ = false;
    DWORD lastActivation_ = 0;
    bool activatedOnce_ = false;
    DWORD lastAnimation_ = 0;
};

// Makes the skinned hint window the application's hint window class.
void InstallSkinnedHints();

} // namespace formkit
