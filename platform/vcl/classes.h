// Objects, ownership, string lists and small sets of the class library. No Qt.
#pragma once

#include "sysutils.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

// A set of enumeration values, as the class library writes them:
// TFontStyles() << fsBold, Options.Contains(ofPathMustExist).
template <class E> class TSet {
public:
    TSet() = default;
    TSet(std::initializer_list<E> values) {
        for (E v : values)
            bits_ |= Bit(v);
    }
    TSet operator<<(E v) const { return FromBits(bits_ | Bit(v)); }
    TSet operator>>(E v) const { return FromBits(bits_ & ~Bit(v)); }
    TSet operator+(const TSet& o) const { return FromBits(bits_ | o.bits_); }
    TSet operator-(const TSet& o) const { return FromBits(bits_ & ~o.bits_); }
    TSet operator*(const TSet& o) const { return FromBits(bits_ & o.bits_); }
    bool Contains(E v) const { return (bits_ & Bit(v)) != 0; }
    bool Empty() const { return bits_ == 0; }
    bool operator==(const TSet& o) const { return bits_ == o.bits_; }
    bool operator!=(const TSet& o) const { return bits_ != o.bits_; }

private:
    static std::uint64_t Bit(E v) { return std::uint64_t{1} << static_cast<unsigned>(v); }
    static TSet FromBits(std::uint64_t b) {
        TSet s;
        s.bits_ = b;
        return s;
    }
    std::uint64_t bits_ = 0;
};

// Keys and mouse buttons held during a mouse or key event.
enum TShiftStateValue { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateValue>;

class TObject {
public:
    virtual ~TObject() = default;
};

// Event handler types. Every handler is called through the one dispatch point of the class
// library (see vcl::HandleEvent in controls.h), which shows an escaping Exception.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// Stream and list errors.
class EStreamError : public Exception {
public:
    using Exception::Exception;
};
class EFCreateError : public EStreamError { // "Cannot create file "<name>""
public:
    using EStreamError::EStreamError;
};
class EWriteError : public EStreamError { // "Stream write error"
public:
    using EStreamError::EStreamError;
};
class EStringListError : public Exception { // "List index out of bounds (<n>)"
public:
    using Exception::Exception;
};
class EInvalidOperation : public Exception {
public:
    using Exception::Exception;
};

enum TOperation { opInsert, opRemove };

// A component is owned by another and destroyed with it (the owned ones last-made first).
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }
    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const; // raises EStringListError out of range
    AnsiString Name() const { return name_; }
    void SetName(const AnsiString& name) { name_ = name; }
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }

    void InsertComponent(TComponent* component); // takes ownership (leaves its old owner)
    void RemoveComponent(TComponent* component); // gives up ownership without destroying
    void DestroyComponents();                    // destroys every owned component now

protected:
    // Told when a component is added to or removed from this owner.
    virtual void Notification(TComponent* component, TOperation operation);

private:
    TComponent* owner_ = nullptr;
    std::vector<TComponent*> components_;
    AnsiString name_;
    int tag_ = 0;
};

// An ordered list of strings, each with an object pointer that the list does not own.
// Controls hold lists whose changes show at once in the control.
class TStrings : public TObject {
public:
    TStrings() = default;
    TStrings(const TStrings&) = delete;
    TStrings& operator=(const TStrings&) = delete;

    int Count() const { return static_cast<int>(items_.size()); }
    AnsiString Strings(int index) const; // raises EStringListError out of range
    void SetStrings(int index, const AnsiString& s);
    AnsiString operator[](int index) const { return Strings(index); }
    TObject* Objects(int index) const;
    void SetObjects(int index, TObject* object);

    int Add(const AnsiString& s); // index of the new string
    int AddObject(const AnsiString& s, TObject* object);
    void Insert(int index, const AnsiString& s); // 0..Count
    void InsertObject(int index, const AnsiString& s, TObject* object);
    void Delete(int index);
    void Clear();
    int IndexOf(const AnsiString& s) const; // exact match, -1 when absent
    int IndexOfObject(const TObject* object) const;
    void Assign(const TStrings& source);
    void AddStrings(const TStrings& source);
    // The strings joined by line feeds (each line ended by one); SetText splits at CR, LF or CRLF.
    AnsiString Text() const;
    void SetText(const AnsiString& text);
    // Changes between the two show in the control once, at EndUpdate.
    void BeginUpdate();
    void EndUpdate();

    // Called after every change (for a list not inside an update).
    std::function<void(TObject* Sender)> OnChange;

protected:
    // Hooks for lists bound to a control. Called after the list itself changed.
    virtual void Inserted(int index) { (void)index; }
    virtual void Deleted(int index) { (void)index; }
    virtual void Changed(int index) { (void)index; }
    virtual void Reset() {} // the whole list changed (Clear, Assign, SetText, EndUpdate)
    int UpdateCount() const { return updateCount_; }
    void CheckIndex(int index, int limit) const;

    struct Item {
        AnsiString text;
        TObject* object = nullptr;
    };
    std::vector<Item> items_;

private:
    void Notify();
    int updateCount_ = 0;
    bool changedInUpdate_ = false;
};

// A free-standing string list.
class TStringList : public TStrings {};
