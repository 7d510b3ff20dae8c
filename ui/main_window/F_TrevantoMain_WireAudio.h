// Listening to an audio stream from the project tree: one audio preview player at a time,
// made for the title's first file set and the stream's ordinal, played on the player's own
// thread into an ALSA device.
#pragma once

#include <QObject>

#include <memory>
#include <string>

namespace orv {

class TAVAudioStreamPlayer;
class TFrm_TrevantoMain;

class TMainAudioWire {
public:
    explicit TMainAudioWire(TFrm_TrevantoMain& Window);
    // Stops the player and waits for its thread before anything it uses goes.
    ~TMainAudioWire();

    void TreeReady();
    // Title -1: stop. A request while playing stops too.
    void PlayRequested(int Title, int AudioOrdinal);
    void Stop();
    bool Playing() const;
    TAVAudioStreamPlayer* Player() const { return Player_.get(); }

    // The ALSA device of the next player ("default" unless set).
    std::string DeviceName = "default";

private:
    void Stopped();

    TFrm_TrevantoMain& W_;
    QObject Context_;  // posted calls of the player's thread die with it
    std::unique_ptr<TAVAudioStreamPlayer> Player_;
};

}  // namespace orv
