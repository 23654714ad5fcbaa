/*
 * Builds a raised frame around a single label, and that label is the only store of the caption, so
 * caption() returns exactly what is displayed.
 */
#include "app/data_control_view.h"

#include <QHBoxLayout>
#include <QLabel>

namespace kova::app {

DataControlView::DataControlView(const QString& caption, QWidget* parent)
    : QFrame(parent), caption_(new QLabel(caption, this))
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->addWidget(caption_);
}

QString DataControlView::caption() const
{
    return caption_->text();
}

} // namespace kova::app
