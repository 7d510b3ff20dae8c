// The duration dialog, for an input whose length is unknown: the user types the duration,
// or "Automatic" measures it by reading the whole file in this (the window's) thread,
// letting the window process its events on the first and every 100th progress call.
// "Cancel" during a measurement stops it at its next packet; the dialog then closes with
// OK and the extrapolated estimate. While measuring the dialog cannot be closed: Escape
// and the window's close button act like "Cancel".
#pragma once

#include <QDialog>

#include <cstdint>

class QLabel;
class QProgressBar;
class QPushButton;

namespace orv {

class TAv_input_file;
class TObject;
class TMinSecSpinEdit;

class TFrm_MovieDuration : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_MovieDuration(QWidget* Parent = nullptr);

    // Asks for Input's duration (the input is not owned and must outlive the call). True
    // when the dialog closed with OK: the input's user duration is then the field's value
    // rounded to whole seconds, in microseconds. False leaves the input as it was.
    bool Execute(TAv_input_file& Input);

    // Handlers (public so the window's tests can drive them).
    void Bt_AutomaticClick();
    void BtCancelClick();
    // The input's progress during a measurement.
    void MeasureProgress(TObject* Sender, std::int64_t Position, std::int64_t Total, std::int64_t Done);
    bool Busy() const { return Busy_; }
    // Progress calls seen in the current measurement.
    std::uint32_t ProgressCalls() const { return CallCounter_; }

    QLabel* Lb_TimeEditLabel = nullptr;
    QLabel* Lb_Movie_Name = nullptr;
    QLabel* TBXLabel1 = nullptr;
    TMinSecSpinEdit* sp_duration = nullptr;
    QLabel* Lb_minutes1 = nullptr;
    QProgressBar* Pb = nullptr;
    QPushButton* Bt_Ok = nullptr;
    QPushButton* Bt_Automatic = nullptr;
    QPushButton* BtCancel = nullptr;

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* Event) override;

private:
    void SetBusy(bool Flag);

    TAv_input_file* Input_ = nullptr;
    bool Busy_ = false;
    std::uint32_t CallCounter_ = 0;
};

}  // namespace orv
