// Published properties: one table per class that names the properties it stores, in
// declaration order (name, kind, reader, writer), and the property-tree rules that store an
// object through its table in a tree of named values: the project file's XML elements and
// the settings' registry keys. Both stores walk the same tables with the same value forms,
// so they can never disagree on names, order or texts.
//
// A table is built once with TPropertyTableBuilder<T> and kept in a function-local static;
// its accessors take the object as a pointer whose type the table records.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

namespace orv {

enum class TPropertyKind : std::uint8_t {
    Boolean,      // "TRUE" / "FALSE"
    Integer,      // 8-, 16- or 32-bit: a 32-bit number (an unsigned value of 2^31 or more as its negative)
    Char,         // an 8-bit character: its code, as an Integer
    Int64,        // decimal text
    Enumeration,  // the value's name
    Color,        // a colour: its identifier when one exists ("clYellow"), else as an Integer
    ColorWord,    // a subtitle colour word: always as an Integer; identifiers are accepted on reading
    Charset,      // a font character set: its identifier when one exists ("DEFAULT_CHARSET"), else as an Integer
    Float,        // the 80-bit extended value as 20 hexadecimal digits
    AnsiString,   // the bytes
    WideString,   // the UTF-8 bytes
    Set,          // a child holding one Boolean per member name
    Object,       // a child holding the owned object's properties (read and written in place)
};

// The width an Integer property is stored in (values wrap into it, as the platform's do).
enum class TIntegerWidth : std::uint8_t { Int8, UInt8, Int16, UInt16, Int32, UInt32 };

class TPropertyTable;
using TPropertyTableFn = const TPropertyTable& (*)();

struct TPublishedProperty {
    std::string Name;
    TPropertyKind Kind = TPropertyKind::Integer;
    TIntegerWidth Width = TIntegerWidth::Int32;  // Integer, Char, Color, ColorWord, Charset
    bool SinglePrecision = false;                // Float: stored as a 32-bit float
    // Enumeration: the value names by ordinal; Set: the member names by bit number.
    std::vector<std::string_view> Names;

    // Boolean (0 or 1), Integer, Char, Int64, Enumeration, Color, ColorWord, Charset, Set (the bits).
    std::function<std::int64_t(const void*)> GetOrdinal;
    std::function<void(void*, std::int64_t)> SetOrdinal;
    std::function<double(const void*)> GetFloat;
    std::function<void(void*, double)> SetFloat;
    std::function<std::string(const void*)> GetString;
    std::function<void(void*, const std::string&)> SetString;
    // Object: the owned object (never replaced) and its table.
    std::function<void*(void*)> GetObject;
    TPropertyTableFn ObjectTable = nullptr;
    std::type_index ObjectType = typeid(void);
};

// What a collection class adds to its table: its items.
struct TCollectionAccess {
    std::function<int(const void*)> Count;
    std::function<void*(void*, int)> Item;
    std::function<void(void*)> Clear;
    std::function<void*(void*)> Add;  // a new item at the end, with its defaults
    TPropertyTableFn ItemTable = nullptr;
    std::type_index ItemType = typeid(void);
};

class TPropertyTable {
public:
    TPropertyTable(std::string ClassName, std::type_index Type) : ClassName(std::move(ClassName)), Type(Type) {}

    std::string ClassName;
    std::type_index Type;
    std::vector<TPublishedProperty> Properties;  // declaration order, inherited ones first
    std::optional<TCollectionAccess> Collection;

    // The property of that name, compared without regard to ASCII case; nullptr when none.
    const TPublishedProperty* Find(std::string_view Name) const;
    bool IsCollection() const { return Collection.has_value(); }
};

// Builds the table of class T. Getters and setters are anything std::invoke can call with
// the object (member functions, lambdas); a pointer to a data member serves as both.
template <class T>
class TPropertyTableBuilder {
public:
    explicit TPropertyTableBuilder(std::string ClassName) : Table_(std::move(ClassName), typeid(T)) {}

    template <class G, class S>
    TPropertyTableBuilder& Boolean(std::string Name, G Getter, S Setter) {
        return Ordinal<bool>(std::move(Name), TPropertyKind::Boolean, TIntegerWidth::Int32, Getter, Setter);
    }
    // V: the stored type (std::int8_t ... std::uint32_t).
    template <class V, class G, class S>
    TPropertyTableBuilder& Integer(std::string Name, G Getter, S Setter) {
        return Ordinal<V>(std::move(Name), TPropertyKind::Integer, WidthOf<V>(), Getter, Setter);
    }
    template <class G, class S>
    TPropertyTableBuilder& Char(std::string Name, G Getter, S Setter) {
        return Ordinal<std::uint8_t>(std::move(Name), TPropertyKind::Char, TIntegerWidth::UInt8, Getter, Setter);
    }
    template <class G, class S>
    TPropertyTableBuilder& Int64(std::string Name, G Getter, S Setter) {
        return Ordinal<std::int64_t>(std::move(Name), TPropertyKind::Int64, TIntegerWidth::Int32, Getter, Setter);
    }
    // E: what the setter takes (the enumeration type, or int for a setter that checks the range).
    template <class E, class G, class S>
    TPropertyTableBuilder& Enumeration(std::string Name, std::initializer_list<std::string_view> ValueNames, G Getter,
                                       S Setter) {
        Ordinal<E>(std::move(Name), TPropertyKind::Enumeration, TIntegerWidth::Int32, Getter, Setter);
        Table_.Properties.back().Names.assign(ValueNames.begin(), ValueNames.end());
        return *this;
    }
    template <class G, class S>
    TPropertyTableBuilder& Color(std::string Name, G Getter, S Setter) {
        return Ordinal<std::uint32_t>(std::move(Name), TPropertyKind::Color, TIntegerWidth::UInt32, Getter, Setter);
    }
    template <class G, class S>
    TPropertyTableBuilder& ColorWord(std::string Name, G Getter, S Setter) {
        return Ordinal<std::uint32_t>(std::move(Name), TPropertyKind::ColorWord, TIntegerWidth::UInt32, Getter, Setter);
    }
    template <class G, class S>
    TPropertyTableBuilder& Charset(std::string Name, G Getter, S Setter) {
        return Ordinal<std::uint8_t>(std::move(Name), TPropertyKind::Charset, TIntegerWidth::UInt8, Getter, Setter);
    }
    // V: the stored type (float or double).
    template <class V, class G, class S>
    TPropertyTableBuilder& Float(std::string Name, G Getter, S Setter) {
        static_assert(std::is_floating_point_v<V>, "a Float property is float or double");
        TPublishedProperty& P = Add(std::move(Name), TPropertyKind::Float);
        P.SinglePrecision = std::is_same_v<V, float>;
        P.GetFloat = [Getter](const void* O) {
            return static_cast<double>(std::invoke(Getter, *static_cast<const T*>(O)));
        };
        P.SetFloat = [Setter](void* O, double Value) { Assign(Setter, *static_cast<T*>(O), static_cast<V>(Value)); };
        return *this;
    }
    template <class G, class S>
    TPropertyTableBuilder& AnsiString(std::string Name, G Getter, S Setter) {
        return String(std::move(Name), TPropertyKind::AnsiString, Getter, Setter);
    }
    template <class G, class S>
    TPropertyTableBuilder& WideString(std::string Name, G Getter, S Setter) {
        return String(std::move(Name), TPropertyKind::WideString, Getter, Setter);
    }
    // Member i of the set is bit i of the value.
    template <class G, class S>
    TPropertyTableBuilder& Set(std::string Name, std::initializer_list<std::string_view> MemberNames, G Getter,
                               S Setter) {
        Ordinal<std::uint32_t>(std::move(Name), TPropertyKind::Set, TIntegerWidth::UInt32, Getter, Setter);
        Table_.Properties.back().Names.assign(MemberNames.begin(), MemberNames.end());
        return *this;
    }
    // Ref gives the owned object of type U from a T&.
    template <class U, class R>
    TPropertyTableBuilder& Object(std::string Name, TPropertyTableFn Table, R Ref) {
        TPublishedProperty& P = Add(std::move(Name), TPropertyKind::Object);
        P.GetObject = [Ref](void* O) -> void* {
            U& Owned = std::invoke(Ref, *static_cast<T*>(O));
            return &Owned;
        };
        P.ObjectTable = Table;
        P.ObjectType = typeid(U);
        return *this;
    }
    // Makes T a collection of Item: Count(const T&), GetItem(T&, int) -> Item&, Clear(T&), Add(T&) -> Item&.
    template <class Item, class C, class I, class L, class A>
    TPropertyTableBuilder& Items(TPropertyTableFn ItemTable, C Count, I GetItem, L Clear, A AddItem) {
        TCollectionAccess Access;
        Access.Count = [Count](const void* O) {
            return static_cast<int>(std::invoke(Count, *static_cast<const T*>(O)));
        };
        Access.Item = [GetItem](void* O, int Index) -> void* {
            Item& It = std::invoke(GetItem, *static_cast<T*>(O), Index);
            return &It;
        };
        Access.Clear = [Clear](void* O) { std::invoke(Clear, *static_cast<T*>(O)); };
        Access.Add = [AddItem](void* O) -> void* {
            Item& It = std::invoke(AddItem, *static_cast<T*>(O));
            return &It;
        };
        Access.ItemTable = ItemTable;
        Access.ItemType = typeid(Item);
        Table_.Collection = std::move(Access);
        return *this;
    }

    TPropertyTable Build() { return std::move(Table_); }

private:
    template <class V>
    static constexpr TIntegerWidth WidthOf() {
        static_assert(std::is_integral_v<V> && sizeof(V) <= 4, "an Integer property is 8, 16 or 32 bits wide");
        if constexpr (sizeof(V) == 1) return std::is_signed_v<V> ? TIntegerWidth::Int8 : TIntegerWidth::UInt8;
        if constexpr (sizeof(V) == 2) return std::is_signed_v<V> ? TIntegerWidth::Int16 : TIntegerWidth::UInt16;
        if constexpr (sizeof(V) == 4) return std::is_signed_v<V> ? TIntegerWidth::Int32 : TIntegerWidth::UInt32;
    }
    template <class S, class V>
    static void Assign(const S& Set, T& Object, V&& Value) {
        if constexpr (std::is_member_object_pointer_v<S>)
            Object.*Set = std::forward<V>(Value);
        else
            std::invoke(Set, Object, std::forward<V>(Value));
    }
    TPublishedProperty& Add(std::string Name, TPropertyKind Kind) {
        TPublishedProperty P;
        P.Name = std::move(Name);
        P.Kind = Kind;
        Table_.Properties.push_back(std::move(P));
        return Table_.Properties.back();
    }
    // V: what the setter receives; the stored 64-bit value wraps into it.
    template <class V, class G, class S>
    TPropertyTableBuilder& Ordinal(std::string Name, TPropertyKind Kind, TIntegerWidth Width, G Getter, S Setter) {
        TPublishedProperty& P = Add(std::move(Name), Kind);
        P.Width = Width;
        P.GetOrdinal = [Getter](const void* O) -> std::int64_t {
            return static_cast<std::int64_t>(std::invoke(Getter, *static_cast<const T*>(O)));
        };
        P.SetOrdinal = [Setter](void* O, std::int64_t Value) {
            if constexpr (std::is_same_v<V, bool>)
                Assign(Setter, *static_cast<T*>(O), Value != 0);
            else
                Assign(Setter, *static_cast<T*>(O), static_cast<V>(Value));
        };
        return *this;
    }
    template <class G, class S>
    TPropertyTableBuilder& String(std::string Name, TPropertyKind Kind, G Getter, S Setter) {
        TPublishedProperty& P = Add(std::move(Name), Kind);
        P.GetString = [Getter](const void* O) { return std::string(std::invoke(Getter, *static_cast<const T*>(O))); };
        P.SetString = [Setter](void* O, const std::string& Value) { Assign(Setter, *static_cast<T*>(O), Value); };
        return *this;
    }

    TPropertyTable Table_;
};

// --- Property stores ---

// One node of a property tree: an XML element, a registry key. Values and child nodes are
// found by name without regard to case; the first match counts.
class TPropertyStore {
public:
    virtual ~TPropertyStore() = default;
    // The text of a value (a number value as decimal text); nothing when it is missing.
    virtual std::optional<std::string> ReadText(std::string_view Name) = 0;
    virtual void WriteText(std::string_view Name, std::string_view Text) = 0;
    // A 32-bit number value (the XML store writes it as decimal text).
    virtual void WriteInteger(std::string_view Name, std::int32_t Value) = 0;
    // The child node of that name; with Create it is made when missing, else nullptr then.
    virtual std::unique_ptr<TPropertyStore> Child(std::string_view Name, bool Create) = 0;
    // How many values and children the node holds: no collection read from it can have
    // more items than this, whatever its "Count" says.
    virtual std::size_t EntryCount() = 0;
};

// A stored value that cannot be read as its property's kind, or a count the node cannot
// hold. The message names the value by its path ("segments/Item0/Streams/Count").
class EPropertyStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes every published property of Object (whose table is Table) into Store: properties
// in declaration order, all of them; a collection writes "Count", one "Item<n>" child per
// item, then its own properties.
void WriteProperties(const void* Object, const TPropertyTable& Table, TPropertyStore& Store);
// Reads the properties in declaration order through their setters; a missing value leaves
// its property as it is. A collection with a "Count" is emptied, its own properties read,
// and Count items added and read from their "Item<n>" children. Throws EPropertyStoreError.
void ReadProperties(void* Object, const TPropertyTable& Table, TPropertyStore& Store, const std::string& Path);

// Type-checked forms: Table must be T's table.
template <class T>
void WritePublished(const T& Object, const TPropertyTable& Table, TPropertyStore& Store) {
    if (Table.Type != typeid(T))
        throw std::logic_error("property table " + Table.ClassName + " used for another class");
    WriteProperties(&Object, Table, Store);
}
template <class T>
void ReadPublished(T& Object, const TPropertyTable& Table, TPropertyStore& Store, const std::string& Path) {
    if (Table.Type != typeid(T))
        throw std::logic_error("property table " + Table.ClassName + " used for another class");
    ReadProperties(&Object, Table, Store, Path);
}

// --- Value forms ---

std::string_view BooleanText(bool Value);
// "TRUE", "YES", "Y" / "FALSE", "NO", "N", without regard to case; nothing otherwise.
std::optional<bool> ParseBoolean(std::string_view Text);
// Equal without regard to the case of ASCII letters.
bool SameAsciiText(std::string_view A, std::string_view B);
// An optional sign and decimal digits, within the type's range; nothing otherwise.
std::optional<std::int32_t> ParseInt32(std::string_view Text);
std::optional<std::int64_t> ParseInt64(std::string_view Text);

// The 10 bytes of the 80-bit extended format (64-bit mantissa with its integer bit, then
// sign and 15-bit exponent), little-endian, holding exactly the given double.
std::array<std::uint8_t, 10> DoubleToExtended(double Value);
// The double nearest to an extended value (infinite beyond the double's range).
double ExtendedToDouble(const std::array<std::uint8_t, 10>& Bytes);
// The 10 bytes as 20 upper-case hexadecimal digits (1.0 is "0000000000000080FF3F").
std::string ExtendedHex(double Value);
// 20 hexadecimal digits back to a double; nothing for any other text.
std::optional<double> ParseExtendedHex(std::string_view Text);

// Identifiers of colours (clBlack ... clWindowText) and font character sets (ANSI_CHARSET ...).
std::optional<std::string_view> ColorIdent(std::uint32_t Color);
std::optional<std::uint32_t> IdentColor(std::string_view Ident);  // without regard to case
std::optional<std::string_view> CharsetIdent(std::uint8_t Charset);
std::optional<std::uint8_t> IdentCharset(std::string_view Ident);  // without regard to case

}  // namespace orv
