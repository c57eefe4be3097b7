#pragma once
// The about box: at start-up a borderless splash that fades out by itself or closes on a
// click, from Help > About a modal dialog with its Close button.

#include "platform/Text.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QWidget;
class CShellServices;

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    TAboutForm(QWidget* owner, const AnsiString& exeFolder, CShellServices* services);

    // The designed client size, kept as the least, and the heights of the header and the
    // button panel within it.
    static constexpr int kClientWidth = 310, kClientHeight = 273;
    static constexpr int kHeaderHeight = 39, kButtonsHeight = 44;

    QLabel* KX9HeaderLabel = nullptr;
    QWidget* InfoPanel = nullptr;
    QLabel* VersionLabel = nullptr;
    QLabel* BuildLabel = nullptr;
    QLabel* CopyrightLabel = nullptr;
    QLineEdit* PathEdit = nullptr;
    QLabel* SupportWWW = nullptr;
    QWidget* ButtonsPanel = nullptr;
    QPushButton* OkBtn = nullptr;
    QTimer* CloseTimer = nullptr;
    // Timer ticks left before the splash closes.
    int FadeCount = 0;

    // The splash: no border, no buttons, opaque, FadeCount 100, drawn at once.
    void ShowSplash();
    // Starts the fade and brings the splash to the front.
    void StartFade();
    // Help > About: a fading splash closes first; then the modal box.
    void ShowModalAbout();
    // One fade step.
    void CloseTimerTimer();
    bool IsSplash() const;

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormClick();
    CShellServices* services_;
};
