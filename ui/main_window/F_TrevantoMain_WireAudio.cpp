// The audio preview player in the window.
#include "ui/main_window/F_TrevantoMain_WireAudio.h"

#include <QMetaObject>

#include "engine/audio/U_AudioPlayer.h"
#include "ui/main_window/F_TrevantoMain_WireImpl.h"

namespace orv {

TMainAudioWire::TMainAudioWire(TFrm_TrevantoMain& Window) : W_(Window) {}

TMainAudioWire::~TMainAudioWire() {
    // Joined before the player goes; its posted end notice dies with Context_.
    if (Player_) {
        Player_->Stop();
        Player_->Wait();
    }
}

void TMainAudioWire::TreeReady() {
    QObject::connect(W_.Pieces().Impl->Tree, &TProjectTree::PlayAudioRequested, &Context_,
                     [this](int Title, int Audio) { PlayRequested(Title, Audio); });
}

bool TMainAudioWire::Playing() const { return Player_ && Player_->Playing(); }

void TMainAudioWire::Stop() {
    if (Player_) Player_->Stop();
}

void TMainAudioWire::PlayRequested(int Title, int AudioOrdinal) {
    if (Title < 0 || Playing()) {
        Stop();
        return;
    }
    if (W_.Converting() || Title >= W_.Project().Count()) return;
    const TVideoSegmentstorage& T = W_.Project()[Title];
    if (T.FileSet().Count() == 0) return;
    // The old player first: its thread has ended or is told to end and is joined (its
    // events are left alone, the thread may be running its end notice).
    if (Player_) {
        Player_->Stop();
        Player_->Wait();
        Player_.reset();
    }
    // The title's track by its own stream: the input's n-th audio stream is another track when
    // the input left one out before it.
    const Tsegment_stream* Track = T.AudioStream(AudioOrdinal);
    auto P = TAVAudioStreamPlayer::ForStream(T.FileSet().GetCluster(0).Cluster(), Track ? Track->stream_index : -1);
    if (!P->CanDecode()) {
        W_.Prompts().Message("Orvandel",
                             W_.Translate("There is no available decoder for this audio format.") + "\r\n" +
                                 W_.Translate("During conversion, this audio track will be voided."),
                             TPromptIcon::Warning);
        return;
    }
    P->DeviceName = DeviceName;
    P->OnStart = [this](TObject*) { W_.Pieces().Impl->Tree->SetAudioPlaying(true); };
    // Runs on the player's thread: the tree hears of it on the main thread.
    P->OnStop = [this](TObject*) {
        QMetaObject::invokeMethod(&Context_, [this] { Stopped(); }, Qt::QueuedConnection);
    };
    Player_ = std::move(P);
    Player_->Play();
}

void TMainAudioWire::Stopped() {
    if (Player_ && !Player_->Playing()) {
        const std::string Error = Player_->LastError();
        if (!Error.empty()) W_.Log().Warning(W_.Translate("Audio preview") + ": " + Error);
    }
    W_.Pieces().Impl->Tree->SetAudioPlaying(Playing());
}

}  // namespace orv
