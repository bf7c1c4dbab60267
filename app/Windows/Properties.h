// The facts of one source of the source list, read-only: file name, length,
// resolution, frame count and rate, sample rate and channels.
#pragma once
#include "MediaTypes.h"
#include "SkinForm.h"

// What is known of a source's pictures beyond its video information, whose
// frame count and rate are those of the steady grid it is played at: how
// many pictures the file holds (0 when not known) and whether they come at
// one rate.
struct TSourcePictures {
    int frames = 0;
    bool variableRate = false;
    double averageRate = 0;  // pictures a second over the file; 0 when not known
};

class TPropertiesForm : public TSkinForm {
    Q_OBJECT
public:
    TPropertiesForm(vcl::TComponent* owner, const QZAudioInfo& audio, const QZVideoInfo& video, const QString& path,
                    const TSourcePictures& pictures = {});

    // The text a value field shows (by its name), "" for an unknown one.
    QString Value(const char* field) const;
    QString LabelText(const char* label) const;

    // The texts the fields show.
    static QString LengthText(const QZVideoInfo& video);
    static QString FrameRateText(double rate);
    static QString FramesText(const QZVideoInfo& video, const TSourcePictures& pictures);
    static QString FrameRateText(const QZVideoInfo& video, const TSourcePictures& pictures);
    static QString ChannelText(int channels);
    // "No sound" for a source without sound, else its rate and channels.
    static QString SampleRateText(const QZAudioInfo& audio);
    static QString ChannelText(const QZAudioInfo& audio);

private:
    void FillTexts();
    void FillValues();
    void SetText(const char* name, const QString& text);

    QString path_;
    QZVideoInfo video_;
    QZAudioInfo audio_;
    TSourcePictures pictures_;
};
