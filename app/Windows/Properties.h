// The facts of one source of the source list, read-only: file name, length,
// resolution, frame count and rate, sample rate and channels.
#pragma once
#include "MediaTypes.h"
#include "SkinForm.h"

class TPropertiesForm : public TSkinForm {
    Q_OBJECT
public:
    TPropertiesForm(vcl::TComponent* owner, const QZAudioInfo& audio, const QZVideoInfo& video, const QString& path);

    // The text a value field shows (by its name), "" for an unknown one.
    QString Value(const char* field) const;
    QString LabelText(const char* label) const;

    // The texts the fields show.
    static QString LengthText(const QZVideoInfo& video);
    static QString FrameRateText(double rate);
    static QString ChannelText(int channels);

private:
    void FillTexts();
    void FillValues();
    void SetText(const char* name, const QString& text);

    QString path_;
    QZVideoInfo video_;
    QZAudioInfo audio_;
};
