// The conversion driver's events as the convert action handles them. The start and the
// finish run where the driver's main-thread executor puts them; the title set, progress
// and status events run on the worker and only log or post calls to the main thread.
#include <filesystem>
#include <system_error>

#include "engine/base/U_Format.h"
#include "ui/main_window/F_TrevantoMain_Convert.h"

namespace orv {

namespace fs = std::filesystem;

void TConvertAction::Wire() {
    const std::shared_ptr<TLink> L = Link_;
    if (!Driver_.OnLog && Log_) Driver_.OnLog = Log_;
    Driver_.OnStart = [L](TObject*) {
        std::lock_guard<std::recursive_mutex> G(L->M);
        if (L->Owner) L->Owner->HandleStarted();
    };
    Driver_.OnFinish = [L](TObject*) {
        std::lock_guard<std::recursive_mutex> G(L->M);
        if (L->Owner) L->Owner->HandleFinished(L->Owner->Driver_.Succeeded.load());
    };
    // The worker's events make their call under the lock and post it after: a post that
    // waits never holds the action up.
    Driver_.OnTitleset = [L](TObject*, int N) {
        TPosting P;
        {
            std::lock_guard<std::recursive_mutex> G(L->M);
            if (L->Owner) P = L->Owner->HandleTitleset(N);
        }
        P.Send();
    };
    Driver_.OnProgress = [L](TObject*, std::int64_t Done, std::int64_t, std::int64_t Total) {
        TPosting P;
        {
            std::lock_guard<std::recursive_mutex> G(L->M);
            if (L->Owner) P = L->Owner->HandleProgress(Done, Total);
        }
        P.Send();
    };
    Driver_.OnStatusText = [L](TObject*, const std::string& Text) {
        TPosting P;
        {
            std::lock_guard<std::recursive_mutex> G(L->M);
            if (L->Owner) P = L->Owner->HandleStatus(Text);
        }
        P.Send();
    };
    Driver_.OnTranslate = [L](TObject*, std::string& Text) {
        std::lock_guard<std::recursive_mutex> G(L->M);
        if (L->Owner && L->Owner->Translate_) Text = L->Owner->Translate_(Text);
    };
}

void TConvertAction::TPosting::Send() {
    if (Post && Call) Post(std::move(Call));
}

TConvertAction::TPosting TConvertAction::PostForRun(std::function<void()> Call) {
    TPosting P;
    if (!Post_) return P;
    const std::shared_ptr<TLink> L = Link_;
    const std::uint32_t Run = Run_.load();
    P.Post = Post_;
    // A call that arrives after its run finished (or after the action is gone) is dropped.
    P.Call = [L, Run, Call = std::move(Call)] {
        std::lock_guard<std::recursive_mutex> G(L->M);
        if (!L->Owner || !L->Owner->Active_.load() || L->Owner->Run_.load() != Run) return;
        Call();
    };
    return P;
}

void TConvertAction::HandleStarted() {
    StartedAt_ = std::chrono::steady_clock::now();
    Store_.WriteString(CompletionStatusValue, "converting");
    Listener_.ConversionStarted();
}

TConvertAction::TPosting TConvertAction::HandleTitleset(int N) {
    CurrentTitleset_ = N;
    if (N == 0) {
        LogLine("------------Converting Menu--------------");
    } else {
        LogFmt(EVT_INFO, "----------------Title #%d----------------", N);
        std::string File;
        const Tav_titleset* Ts = Driver_.CurrentTitleset;
        if (Ts && Ts->InputFiles.Count() > 0 && Ts->InputFiles[0].Files.Count() > 0)
            File = Ts->InputFiles[0].Files.GetItem(0).FileName;
        LogFmt(EVT_INFO, "Converting \"%s\"", File);
        const TEncodingOptions& O = Driver_.Options();
        LogFmt(EVT_INFO, "Video bitrate %d/%d/%d Kbps (min/avg/max)", O.RcMinRate / 1000, O.VideoBitRate / 1000,
               O.RcMaxRate / 1000);
    }
    // The tree's icons are repainted on the main thread.
    return PostForRun([this, N] { Listener_.TitlesetChanged(N); });
}

TConvertAction::TPosting TConvertAction::HandleProgress(std::int64_t Done, std::int64_t Total) {
    const int Value = ProgressValue(Done, Total);
    return PostForRun([this, Value] {
        Listener_.ConversionProgress(Value, ProgressCaption(Value),
                                     ProgressTrayHint(Value, Project_.Project_Name(), Translate_));
    });
}

TConvertAction::TPosting TConvertAction::HandleStatus(const std::string& Text) {
    return PostForRun([this, Text] { Listener_.StatusText(Text); });
}

void TConvertAction::HandleFinished(bool Success) {
    InFinish_ = true;
    Active_ = false;
    const TDateTime Elapsed =
        ElapsedTime ? ElapsedTime()
                    : std::chrono::duration<double>(std::chrono::steady_clock::now() - StartedAt_).count() / 86400.0;
    TJobResult Result = TJobResult::Failed({});
    if (Success) {
        // "ok" tells a whole job: where a copy of the originals or a burn follows, its end
        // writes the status.
        if (!Settings_.Burn_On_Dvd && !(Settings_.Burn_AddOriginalFilesToDvd && OriginalsIncluded_))
            Store_.WriteString(CompletionStatusValue, "ok");
        FinishText_ = Format(T("Conversion completed in %s"), {FormatElapsed(Elapsed)});
        LogText(EVT_INFO, FinishText_);
        const std::string Output = Driver_.OutputFiles.Path();
        if (Output.size() >= 9) DvdFolder_ = Output.substr(0, Output.size() - 9);
        Store_.WriteString(DvdFolderValue, DvdFolder_);
        LogFmt(EVT_INFO, "DVD folder: \"%s\"", DvdFolder_);
        // With the originals, the copy step logs the size once they are in.
        if (!OriginalsIncluded_) LogBuiltFolderSize();
        Result = TJobResult::Ok(DvdFolder_);
        // The disc's files in VIDEO_TS are the run's: it removed every file of their names
        // when it claimed the folder and held the folder until now.
        JobFiles_.SetDvdFolder(DvdFolder_, MadeDvdFolder_);
        JobFiles_.RecordFolder("VIDEO_TS", MadeVideoTs_, DiscFileNames(DvdFolder_ + "VIDEO_TS"));
        JobFiles_.RecordFolder("AUDIO_TS", MadeAudioTs_, std::vector<std::string>());
        Made_.Keep();
    } else {
        // The job status and the remote result know no cancel: a cancelled run failed.
        Store_.WriteString(CompletionStatusValue, "failed");
        if (CancelRequested_) {
            Listener_.StatusText(T("Conversion cancelled"));
            FinishText_ = Format(T("Conversion cancelled after %s"), {FormatElapsed(Elapsed)});
            LogText(EVT_INFO, FinishText_);
            Result = TJobResult::Cancelled();
        } else {
            Listener_.StatusText(T("Conversion failed - See log for details"));
            FinishText_ = Format(T("Conversion failed after %s"), {FormatElapsed(Elapsed)});
            LogText(EVT_ERROR, FinishText_);
        }
        RemoveEmptyOutput();
    }
    LogLine("--------------Encoding end--------------");
    ResetDriver();
    Listener_.ConversionFinished(Result);
    InFinish_ = false;
}

void TConvertAction::RemoveEmptyOutput() {
    // Only the folders this run made, as far as they are empty: one that was there before stays.
    Made_.RemoveEmpty();
}

void TConvertAction::LogBuiltFolderSize() {
    if (DvdFolder_.empty()) return;
    const TBuiltSizeLine L = BuiltFolderSizeLine(FolderBytes(DvdFolder_), Settings_.Enc_target_size, Translate_,
                                                 DecimalPoint ? DecimalPoint() : std::string("."));
    LogText(L.Severity, L.Text);
}

}  // namespace orv
