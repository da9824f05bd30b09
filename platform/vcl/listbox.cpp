// List boxes.
#include "qtbridge.h"
#include "stdctrls.h"

#include <QListWidget>
#include <QMouseEvent>

namespace {

// List box on a single-selection QListWidget whose rows mirror the TStrings items. TListBoxStrings
// copies each insert, delete, change or reset of the items into the widget. It sets syncing_
// around inserts, deletes and resets, so the selection signals they cause do not fire OnClick, and
// SetItemIndex does the same. A selection change by the user fires OnClick and marks the press, so
// the release fires OnClick again only when the press left the selection unchanged.
class ListWidget : public QListWidget {
public:
    explicit ListWidget(TListBox* owner) : owner_(owner) {
        setSelectionMode(QAbstractItemView::SingleSelection);
    }
    // Set by a selection change during the current press and cleared at each new press.
    bool changedDuringPress = false;

protected:
    void mousePressEvent(QMouseEvent* e) override {
        changedDuringPress = false;
        QListWidget::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        QListWidget::mouseReleaseEvent(e);
        // A click on the entry already selected is a click too.
        if (!changedDuringPress && itemAt(e->position().toPoint()))
            vcl::FireEvent(owner_->OnClick, owner_);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        QListWidget::mouseDoubleClickEvent(e);
        vcl::FireEvent(owner_->OnDblClick, owner_);
    }

private:
    TListBox* owner_;
};

} // namespace

class TListBoxStrings : public TStrings {
public:
    explicit TListBoxStrings(TListBox* owner) : owner_(owner) {}

protected:
    QListWidget* List() const { return static_cast<QListWidget*>(owner_->Widget()); }
    void Inserted(int index) override {
        owner_->syncing_ = true;
        List()->insertItem(index, vcl::ToQString(items_[static_cast<size_t>(index)].text));
        owner_->syncing_ = false;
    }
    void Deleted(int index) override {
        owner_->syncing_ = true;
        QListWidgetItem* item = List()->item(index);
        const bool wasSelected = item && item->isSelected();
        delete List()->takeItem(index);
        // A deleted selected row leaves nothing selected and no current row, so ItemIndex then
        // reads -1.
        if (wasSelected) {
            List()->clearSelection();
            List()->setCurrentRow(-1);
        }
        owner_->syncing_ = false;
    }
    // Only the text changes, leaving the selection alone, so syncing_ is not set here.
    void Changed(int index) override {
        if (QListWidgetItem* item = List()->item(index))
            item->setText(vcl::ToQString(items_[static_cast<size_t>(index)].text));
    }
    void Reset() override {
        owner_->syncing_ = true;
        List()->clear();
        for (const Item& it : items_)
            List()->addItem(vcl::ToQString(it.text));
        owner_->syncing_ = false;
    }

private:
    TListBox* owner_;
};

TListBox::TListBox(TComponent* AOwner)
    : TWinControl(AOwner, new ListWidget(this)), items_(std::make_unique<TListBoxStrings>(this)) {
    auto* list = static_cast<ListWidget*>(Widget());
    QObject::connect(list, &QListWidget::itemSelectionChanged, Connections(), [this, list] {
        if (syncing_) return;
        list->changedDuringPress = true;
        vcl::FireEvent(OnClick, this);
    });
    SetColor(clWindow);
    SetBounds(Left(), Top(), 121, 97);
    ApplyFont();
}

TListBox::~TListBox() = default;

TStrings* TListBox::Items() {
    return items_.get();
}

int TListBox::ItemIndex() const {
    auto* list = static_cast<QListWidget*>(Widget());
    const QList<QListWidgetItem*> selected = list->selectedItems();
    // With single selection at most one item is selected; when none is, the result is -1.
    return selected.isEmpty() ? -1 : list->row(selected.first());
}

void TListBox::SetItemIndex(int index) {
    auto* list = static_cast<QListWidget*>(Widget());
    syncing_ = true;
    // Any index outside 0 to Count-1, such as -1, clears the selection.
    if (index < 0 || index >= items_->Count()) {
        list->clearSelection();
        list->setCurrentRow(-1);
    } else {
        // ClearAndSelect makes the row both current and the only selected one, without firing
        // OnClick.
        list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    }
    syncing_ = false;
}

bool TListBox::Selected(int index) const {
    QListWidgetItem* item = static_cast<QListWidget*>(Widget())->item(index);
    return item && item->isSelected();
}

void TListBox::Clear() {
    items_->Clear();
}

void TListBox::ApplyColor() {
    QPalette pal = Widget()->palette();
    // Only the entry area's Base colour is set; the rest of the palette is kept.
    pal.setColor(QPalette::Base, vcl::ToQColor(EffectiveColor()));
    Widget()->setPalette(pal);
}
