// Standard controls: labels, edit boxes, buttons, check boxes, combo boxes, group boxes,
// list boxes and memos.
#pragma once

#include "controls.h"

#include <memory>

enum TTextLayout { tlTop, tlCenter, tlBottom };

// A caption. AutoSize (on by default) fits the label to its text, keeping its left edge (its
// right edge when right-justified); an aligned label keeps the width (alTop, alBottom) or height
// (alLeft, alRight) its alignment gives. A label shows its
// parent's colour until its own Color is set (unless Transparent). A disabled label shows
// greyed, whatever its font colour.
class TLabel : public TControl {
public:
    explicit TLabel(TComponent* AOwner);
    AnsiString Caption() const { return caption_; }
    void SetCaption(const AnsiString& caption);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment alignment);
    TTextLayout Layout() const { return layout_; }
    void SetLayout(TTextLayout layout);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool wordWrap);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool transparent);

    TNotifyEvent OnClick;

protected:
    void ApplyColor() override;
    void ApplyFont() override;
    void AdjustSize() override;

private:
    void ApplyText();
    AnsiString caption_;
    bool autoSize_ = true;
    TAlignment alignment_ = taLeftJustify;
    TTextLayout layout_ = tlTop;
    bool wordWrap_ = false;
    bool transparent_ = false;
};

// A one-line edit box. Setting Text clears Modified; the user's editing sets it.
class TEdit : public TWinControl {
public:
    explicit TEdit(TComponent* AOwner);
    AnsiString Text() const;
    void SetText(const AnsiString& text);
    bool Modified() const;
    void SetModified(bool modified);
    int MaxLength() const; // 0: no limit
    void SetMaxLength(int length);
    bool ReadOnly() const;
    void SetReadOnly(bool readOnly);
    void SelectAll();

    TKeyPressEvent OnKeyPress;
    TNotifyEvent OnChange;

protected:
    void ApplyColor() override;
};

// A push button. Enter in its form clicks the Default button, Escape the Cancel button.
class TButton : public TWinControl {
public:
    explicit TButton(TComponent* AOwner);
    AnsiString Caption() const { return caption_; }
    void SetCaption(const AnsiString& caption);
    bool Default() const { return default_; }
    void SetDefault(bool isDefault);
    bool Cancel() const { return cancel_; }
    void SetCancel(bool isCancel);
    // Clicks the button as the user would (OnClick through the dispatch point).
    void Click();

    TNotifyEvent OnClick;

private:
    AnsiString caption_;
    bool default_ = false;
    bool cancel_ = false;
};

// A check box. OnClick runs whenever Checked changes, by the user or the program.
class TCheckBox : public TWinControl {
public:
    explicit TCheckBox(TComponent* AOwner);
    AnsiString Caption() const { return caption_; }
    void SetCaption(const AnsiString& caption);
    bool Checked() const;
    void SetChecked(bool checked);
    // Toggles as the user's click does.
    void Click();

    TNotifyEvent OnClick;

private:
    AnsiString caption_;
};

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList };

class TComboBoxStrings;

// A combo box: csDropDown has an edit field, csDropDownList only the list. ItemIndex is the
// entry chosen from the list; typing in the edit field leaves no entry chosen (-1).
class TComboBox : public TWinControl {
public:
    explicit TComboBox(TComponent* AOwner);
    ~TComboBox() override;
    TComboBoxStyle Style() const { return style_; }
    void SetStyle(TComboBoxStyle style);
    TStrings* Items();
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int index); // -1: nothing chosen, the edit field empty
    AnsiString Text() const;
    void SetText(const AnsiString& text);

    TNotifyEvent OnChange; // the text changed by the user
    TNotifyEvent OnClick;  // an entry was chosen from the list

protected:
    void ApplyColor() override;

private:
    friend class TComboBoxStrings;
    void Refill();
    std::unique_ptr<TComboBoxStrings> items_;
    TComboBoxStyle style_ = csDropDown;
    int itemIndex_ = -1;
    bool syncing_ = false;
};

// A framed, captioned container.
class TGroupBox : public TWinControl {
public:
    explicit TGroupBox(TComponent* AOwner);
    AnsiString Caption() const { return caption_; }
    void SetCaption(const AnsiString& caption);
    QWidget* ClientWidget() const override { return Widget(); }

private:
    AnsiString caption_;
};

class TListBoxStrings;

// A list of strings with objects; one entry can be selected. OnClick runs on every change of
// the selection by the user (mouse or keyboard), OnDblClick on a double click. Deleting an entry
// leaves none selected.
class TListBox : public TWinControl {
public:
    explicit TListBox(TComponent* AOwner);
    ~TListBox() override;
    TStrings* Items();
    int ItemIndex() const; // -1: none selected
    void SetItemIndex(int index);
    bool Selected(int index) const;
    void Clear();

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;

protected:
    void ApplyColor() override;

private:
    friend class TListBoxStrings;
    std::unique_ptr<TListBoxStrings> items_;
    bool syncing_ = false;
};

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TMemoStrings;

// A multi-line text box whose Lines show at once; adding and deleting single lines is cheap.
class TMemo : public TWinControl {
public:
    explicit TMemo(TComponent* AOwner);
    ~TMemo() override;
    TStrings* Lines();
    AnsiString Text() const;
    void SetText(const AnsiString& text);
    void Clear();
    bool ReadOnly() const;
    void SetReadOnly(bool readOnly);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool wordWrap);
    TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle scrollBars);

    TNotifyEvent OnChange;

protected:
    void ApplyColor() override;

private:
    friend class TMemoStrings;
    std::unique_ptr<TMemoStrings> lines_;
    bool wordWrap_ = true;
    TScrollStyle scrollBars_ = ssNone;
};
