// Ownership of components and the string lists.
#include "classes.h"

#include <algorithm>

// Joining the owner at construction puts this component in the owner's list, so the owner deletes
// it.
TComponent::TComponent(TComponent* AOwner) {
    if (AOwner) AOwner->InsertComponent(this);
}

// Owned components are deleted first; then this one leaves its owner's list, so the owner keeps no
// pointer to it.
TComponent::~TComponent() {
    DestroyComponents();
    if (owner_) owner_->RemoveComponent(this);
}

TComponent* TComponent::Components(int index) const {
    if (index < 0 || index >= ComponentCount())
        throw EStringListError("List index out of bounds (" + IntToStr(index) + ")");
    return components_[static_cast<size_t>(index)];
}

void TComponent::InsertComponent(TComponent* component) {
    // A null component, or one already owned here, changes nothing. A component owned elsewhere
    // leaves the old owner's list first, so it has one owner at a time.
    if (!component || component->owner_ == this) return;
    if (component->owner_) component->owner_->RemoveComponent(component);
    components_.push_back(component);
    component->owner_ = this;
    Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
    auto it = std::find(components_.begin(), components_.end(), component);
    // A component not in the list causes no change and no notice.
    if (it == components_.end()) return;
    components_.erase(it);
    component->owner_ = nullptr;
    Notification(component, opRemove);
}

void TComponent::DestroyComponents() {
    // Last made first; each destructor takes itself out of the list.
    while (!components_.empty()) {
        TComponent* last = components_.back();
        components_.pop_back();
        // Popped and unowned before the delete, so the child's destructor finds owner_ null and
        // does not search this list again.
        last->owner_ = nullptr;
        // The owner hears opRemove before the child is deleted; TApplication uses this to drop its
        // main form pointer.
        Notification(last, opRemove);
        delete last;
    }
}

void TComponent::Notification(TComponent*, TOperation) {}

// Valid indexes are 0 to limit - 1; insertion passes Count() + 1 so that the end is allowed.
void TStrings::CheckIndex(int index, int limit) const {
    if (index < 0 || index >= limit)
        throw EStringListError("List index out of bounds (" + IntToStr(index) + ")");
}

AnsiString TStrings::Strings(int index) const {
    CheckIndex(index, Count());
    return items_[static_cast<size_t>(index)].text;
}

void TStrings::SetStrings(int index, const AnsiString& s) {
    CheckIndex(index, Count());
    items_[static_cast<size_t>(index)].text = s;
    // The per-item hooks run only outside an update, and Notify defers OnChange during one.
    if (!updateCount_) Changed(index);
    Notify();
}

TObject* TStrings::Objects(int index) const {
    CheckIndex(index, Count());
    return items_[static_cast<size_t>(index)].object;
}

void TStrings::SetObjects(int index, TObject* object) {
    CheckIndex(index, Count());
    // Objects change without any notice.
    items_[static_cast<size_t>(index)].object = object;
}

int TStrings::Add(const AnsiString& s) {
    return AddObject(s, nullptr);
}

int TStrings::AddObject(const AnsiString& s, TObject* object) {
    InsertObject(Count(), s, object);
    return Count() - 1;
}

void TStrings::Insert(int index, const AnsiString& s) {
    InsertObject(index, s, nullptr);
}

void TStrings::InsertObject(int index, const AnsiString& s, TObject* object) {
    CheckIndex(index, Count() + 1);
    items_.insert(items_.begin() + index, Item{s, object});
    if (!updateCount_) Inserted(index);
    Notify();
}

void TStrings::Delete(int index) {
    CheckIndex(index, Count());
    items_.erase(items_.begin() + index);
    if (!updateCount_) Deleted(index);
    Notify();
}

void TStrings::Clear() {
    // Clearing an empty list sends no notice.
    if (items_.empty()) return;
    items_.clear();
    if (!updateCount_) Reset();
    Notify();
}

int TStrings::IndexOf(const AnsiString& s) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].text == s) return static_cast<int>(i);
    return -1;
}

int TStrings::IndexOfObject(const TObject* object) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].object == object) return static_cast<int>(i);
    return -1;
}

void TStrings::Assign(const TStrings& source) {
    if (&source == this) return;
    // Copies the texts and object pointers, not the objects themselves.
    items_ = source.items_;
    if (!updateCount_) Reset();
    Notify();
}

void TStrings::AddStrings(const TStrings& source) {
    BeginUpdate();
    // Copied first, so adding a list to itself adds each item once instead of looping over a
    // growing list.
    const std::vector<Item> copy = source.items_;
    for (const Item& it : copy)
        AddObject(it.text, it.object);
    EndUpdate();
}

AnsiString TStrings::Text() const {
    AnsiString out;
    for (const Item& it : items_) {
        // Every line ends in '\n', the last one too: {a, b} gives "a\nb\n".
        out += it.text;
        out += '\n';
    }
    return out;
}

void TStrings::SetText(const AnsiString& text) {
    items_.clear();
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // CR, LF and CRLF each end a line: "a\r\nb\rc" gives a, b and c. A final break adds no
        // empty line, but "a\n\nb" keeps the empty line between.
        if (text[i] == '\r' || text[i] == '\n') {
            items_.push_back(Item{AnsiString(text.substr(start, i - start)), nullptr});
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    if (start < text.size()) items_.push_back(Item{AnsiString(text.substr(start)), nullptr});
    if (!updateCount_) Reset();
    Notify();
}

void TStrings::BeginUpdate() {
    ++updateCount_;
}

void TStrings::EndUpdate() {
    // An unbalanced EndUpdate is ignored.
    if (updateCount_ == 0) return;
    // Only the outermost EndUpdate reports, once, and only if something changed inside; it calls
    // Reset and then OnChange.
    if (--updateCount_ == 0 && changedInUpdate_) {
        changedInUpdate_ = false;
        Reset();
        if (OnChange) OnChange(this);
    }
}

void TStrings::Notify() {
    if (updateCount_) {
        changedInUpdate_ = true;
        return;
    }
    if (OnChange) OnChange(this);
}
