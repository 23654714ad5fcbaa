#include "app/background_work.h"

#include <QLabel>
#include <QProgressDialog>
#include <QScreen>
#include <QThread>
#include <QTimer>

namespace kova::app {
namespace {

// Puts `dialog` beside `window` (to its right, else left, below or above, where the screen has
// room), so that it leaves the window's lists in view; where none has room, Qt's own place over
// the window stays.
void placeBeside(QWidget& dialog, const QWidget& window)
{
    const QScreen* screen = window.screen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    const QRect frame = window.frameGeometry();
    const QSize size = dialog.sizeHint();
    constexpr int kGap = 8;
    const QPoint places[] = {
        {frame.right() + 1 + kGap, frame.top()},
        {frame.left() - kGap - size.width(), frame.top()},
        {frame.left(), frame.bottom() + 1 + kGap},
        {frame.left(), frame.top() - kGap - size.height()},
    };
    for (const QPoint& place : places) {
        if (room.contains(QRect(place, size))) {
            dialog.move(place);
            return;
        }
    }
}

} // namespace

BackgroundWork::BackgroundWork(QObject* parent) : QObject(parent), timer_(new QTimer(this))
{
    timer_->setInterval(100);
    connect(timer_, &QTimer::timeout, this, [this] {
        if (progress_ && report_)
            report_(*progress_);
    });
}

BackgroundWork::~BackgroundWork()
{
    if (thread_) {
        cancelled_ = true;
        thread_->wait();
        delete thread_;
    }
    delete progress_;
}

bool BackgroundWork::returned() const
{
    return thread_ && thread_->isFinished();
}

QProgressDialog* BackgroundWork::progress() const
{
    return progress_;
}

void BackgroundWork::start(QWidget* window, const QString& text, Work work, Report report)
{
    if (thread_)
        return;
    cancelled_ = false;
    report_ = std::move(report);

    progress_ = new QProgressDialog(window);
    progress_->setWindowTitle(QStringLiteral("Kova"));
    auto* label = new QLabel(progress_);
    label->setTextFormat(Qt::PlainText); // table names are the file's text, never markup
    label->setText(text);
    progress_->setLabel(label);
    progress_->setCancelButtonText(QStringLiteral("Cancel"));
    progress_->setRange(0, 1000);
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    progress_->setMinimumDuration(500); // shows only for work that takes more than a moment
    progress_->setValue(0);
    placeBeside(*progress_, *window);
    connect(progress_, &QProgressDialog::canceled, this, [this] { cancelled_ = true; });
    // Escape rejects the dialog, which hides it without canceled(): it cancels too, rather than
    // leaving the work to run on unseen.
    connect(progress_, &QDialog::rejected, this, [this] { cancelled_ = true; });

    thread_ = QThread::create([this, work = std::move(work)] { work(cancelled_); });
    connect(thread_, &QThread::finished, this, &BackgroundWork::threadEnded);
    thread_->start();
    timer_->start();
}

// On the window's thread once the work has returned.
void BackgroundWork::threadEnded()
{
    timer_->stop();
    thread_->deleteLater();
    thread_ = nullptr;
    report_ = nullptr;
    if (progress_) {
        // The dialog shows itself once its minimum duration has passed, unless reset: work that
        // ended sooner would else bring it up over the message that follows, whose own event
        // loop runs before the dialog is deleted.
        progress_->reset();
        progress_->hide();
        progress_->deleteLater();
        progress_ = nullptr;
    }
    emit ended();
}

} // namespace kova::app
