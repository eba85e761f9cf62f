// SPDX-License-Identifier: MIT
// The stored window layout: a small text format, one statement a line.
//
//   object Form1: TForm1          a component and its class
//     Caption = 'Form1'           a property: integer, 'string', identifier,
//     BorderIcons = [biSystemMenu]  [set], or $hexadecimal
//     OnCreate = FormCreate       an event bound to a handler by name
//     object PaintBox1: TPaintBox
//       ...
//     end
//   end
//
// Blank lines and lines starting with // are skipped. Anything the toolkit
// or the form class does not know stops the reading with EReadError.
#include "toolkit/Forms.h"

#include <charconv>
#include <functional>
#include <map>
#include <set>

namespace tk {

namespace {

// Turns layout text into a configured form with its paint boxes and bound event handlers.
// ReadLayout() runs one Reader, whose NextLine() moves a shared cursor and leaves the current
// trimmed statement in FLine for the parsing methods. ReadBody() hands nested objects to
// ReadComponent(), which calls it again for the component's own body, and passes properties as a
// parsed Value to the setter of the current owner. The setters convert each Value to the type they
// need and look handlers up in the class information. Any fault throws, so the form may by then be
// partly filled.
struct Value {
  enum Kind : std::uint8_t { Integer, String, Identifier, Set } What = Identifier;
  // Set only for Integer; 64 bits wide, so that a colour up to $FFFFFFFF fits without turning
  // negative.
  std::int64_t Number = 0;
  // The text of a String without its quotes, or the name of an Identifier.
  std::string Text;
  std::vector<std::string> Items;
};

class Reader {
public:
  // Keeps references and views, not copies: the form, the class information and both texts must
  // outlive the reader.
  Reader(TForm& Form, const TClassInfo& Info, std::string_view Text, std::string_view Resource)
      : FForm(Form), FInfo(Info), FText(Text), FResource(Resource) {}

  void Read() {
    std::string name;
    std::string cls;
    if (!NextLine()) FailWhole("it is empty; it must start with 'object <Name>: <Class>'");
    if (!ParseObject(name, cls)) Fail("the layout must start with 'object <Name>: <Class>'");
    // Checked before anything is stored, so a layout for another class leaves the form untouched.
    if (cls != FInfo.ClassName()) Fail("the layout describes a " + cls + ", not a " + FInfo.ClassName());
    FForm.SetName(name);
    ReadBody(
        name,
        [this](const std::string& owner, const std::string& prop, const Value& v) { SetFormProperty(owner, prop, v); },
        true);
    // The form's code relies on every component it publishes.
    for (const std::string& field : FInfo.FieldNames())
      if (!FBound.contains(field)) Fail(name + " lacks its component " + field + " ('object " + field + ": ...')");
    // Blank lines and comments may still follow, since NextLine() skips them.
    if (NextLine()) Fail("unexpected text after the final 'end'");
  }

private:
  using Setter = std::function<void(const std::string&, const std::string&, const Value&)>;

  // Reads properties and nested objects up to the matching 'end'.
  void ReadBody(const std::string& Owner, const Setter& Set, bool MayNest) {
    // A nested body consumes its own 'end', so the one seen here belongs to Owner. Running out of
    // lines first means that 'end' is missing.
    while (NextLine()) {
      if (FLine == "end") return;
      std::string name;
      std::string cls;
      if (ParseObject(name, cls)) {
        // Only the form's body may nest, which limits the recursion to two levels.
        if (!MayNest) Fail(Owner + " cannot hold components");
        ReadComponent(name, cls);
        continue;
      }
      // The first '=' separates, so a value may contain more of them: Caption = 'a = b' gives the
      // property Caption and the text a = b.
      const auto eq = FLine.find('=');
      if (eq == std::string_view::npos) Fail("expected 'Property = Value', 'object' or 'end'");
      const std::string prop(Trim(FLine.substr(0, eq)));
      Set(Owner, prop, ParseValue(Trim(FLine.substr(eq + 1))));
    }
    Fail("'end' missing for " + Owner);
  }

  // Class, field and duplicate checks come before the paint box is created, so a refused statement
  // adds no control to the form.
  void ReadComponent(const std::string& Name, const std::string& Class) {
    if (Class != "TPaintBox") Fail("unknown component class " + Class + " of " + Name);
    const TClassInfo::FieldSetter* field = FInfo.FindField(Name);
    if (!field) Fail(FInfo.ClassName() + " has no component field " + Name);
    // Without this check a second box of the same name would replace the first in the form's field
    // while both stayed on the form.
    if (!FBound.insert(Name).second) Fail("a second component named " + Name);
    auto* box = new TPaintBox(&FForm); // owned by the form from here on
    box->SetName(Name);
    // The setter stores the pointer in the form's field and returns false if the field has another
    // component type. The box already belongs to the form then, so it must not be deleted here.
    if (!(*field)(FForm, *box)) Fail("field " + Name + " of " + FInfo.ClassName() + " is not a " + Class);
    ReadBody(
        Name,
        [this, box](const std::string& owner, const std::string& prop, const Value& v) {
          SetPaintBoxProperty(*box, owner, prop, v);
        },
        false);
  }

  // Names are compared exactly, including case and the dot in names such as Font.Color. A property
  // given twice is not refused; the later line is applied over the earlier one.
  void SetFormProperty(const std::string& Owner, const std::string& Prop, const Value& V) {
    TForm& f = FForm;
    if (Prop == "Left") f.SetLeft(Int(V));
    else if (Prop == "Top") f.SetTop(Int(V));
    else if (Prop == "ClientWidth") f.SetClientWidth(Int(V));
    else if (Prop == "ClientHeight") f.SetClientHeight(Int(V));
    else if (Prop == "Caption") f.SetCaption(Str(V));
    else if (Prop == "Color") f.SetColor(Color(V));
    else if (Prop == "BorderStyle")
      f.SetBorderStyle(Enum<TBorderStyle>(V, {{"bsSingle", bsSingle}, {"bsSizeable", bsSizeable}}));
    else if (Prop == "Position")
      f.SetPosition(Enum<TPosition>(V, {{"poDesigned", poDesigned}, {"poScreenCenter", poScreenCenter}}));
    else if (Prop == "BorderIcons") f.SetBorderIcons(BorderIcons(V));
    else if (Prop == "Font.Charset") f.Font.Charset = Ident(V, {"DEFAULT_CHARSET", "ANSI_CHARSET"});
    else if (Prop == "Font.Color") f.Font.Color = Color(V);
    else if (Prop == "Font.Height") f.Font.Height = Int(V);
    else if (Prop == "Font.Name") f.Font.Name = Str(V);
    else if (Prop == "Font.Style") {
      if (V.What != Value::Set || !V.Items.empty()) Fail("the toolkit draws no text; Font.Style must be []");
    } else if (Prop == "OldCreateOrder") {
      // OnCreate always runs once the whole layout is read.
      if (Bool(V)) Fail("OldCreateOrder = True is not supported");
    } else if (Prop == "Scaled") f.Scaled = Bool(V);
    else if (Prop == "PixelsPerInch") f.PixelsPerInch = Int(V);
    else if (Prop == "TextHeight") f.TextHeight = Int(V);
    else if (Prop == "OnCreate") f.OnCreate = Handler<TNotifyEvent>(Owner, Prop, V);
    else if (Prop == "OnShow") f.OnShow = Handler<TNotifyEvent>(Owner, Prop, V);
    else if (Prop == "OnPaint") f.OnPaint = Handler<TNotifyEvent>(Owner, Prop, V);
    else if (Prop == "OnDestroy") f.OnDestroy = Handler<TNotifyEvent>(Owner, Prop, V);
    else Fail(Owner + " has no property " + Prop);
  }

  // Left and Top move the box, while Width and Height keep its top-left corner, so the four may
  // come in any order.
  void SetPaintBoxProperty(TPaintBox& Box, const std::string& Owner, const std::string& Prop, const Value& V) {
    if (Prop == "Left") Box.SetLeft(Int(V));
    else if (Prop == "Top") Box.SetTop(Int(V));
    else if (Prop == "Width") Box.SetWidth(Int(V));
    else if (Prop == "Height") Box.SetHeight(Int(V));
    else if (Prop == "OnMouseDown") Box.OnMouseDown = Handler<TMouseEvent>(Owner, Prop, V);
    else if (Prop == "OnMouseMove") Box.OnMouseMove = Handler<TMouseMoveEvent>(Owner, Prop, V);
    else if (Prop == "OnMouseUp") Box.OnMouseUp = Handler<TMouseEvent>(Owner, Prop, V);
    else if (Prop == "OnPaint") Box.OnPaint = Handler<TNotifyEvent>(Owner, Prop, V);
    else Fail(Owner + " has no property " + Prop);
  }

  // Event is the handler type that the property takes. A method of the form class with another
  // signature is found by name but sits in a different alternative of the variant, so get_if
  // returns null: OnMouseMove = FormCreate fails this way if FormCreate takes only the sender.
  template <class Event> Event Handler(const std::string& Owner, const std::string& Prop, const Value& V) {
    if (V.What != Value::Identifier) Fail(Owner + "." + Prop + " must name a handler");
    const TClassInfo::EventMaker* maker = FInfo.FindMethod(V.Text);
    if (!maker) Fail(FInfo.ClassName() + " has no handler " + V.Text + " for " + Owner + "." + Prop);
    const auto* make = std::get_if<std::function<Event(TForm&)>>(maker);
    if (!make) Fail("handler " + V.Text + " does not fit " + Owner + "." + Prop);
    // The handler made here refers to the form by reference and must not be called after the form
    // is gone.
    return (*make)(FForm);
  }

  // Limits positions and sizes to 16-bit signed values; 32768 is refused, not wrapped.
  int Int(const Value& V) {
    if (V.What != Value::Integer || V.Number < -32768 || V.Number > 32767)
      Fail("expected a whole number from -32768 to 32767");
    return static_cast<int>(V.Number);
  }
  std::string Str(const Value& V) {
    if (V.What != Value::String) Fail("expected a 'string'");
    return V.Text;
  }
  // Only the exact spellings pass: true in lower case is an unknown value.
  bool Bool(const Value& V) { return Ident(V, {"False", "True"}) == "True"; }
  std::string Ident(const Value& V, std::initializer_list<const char*> Allowed) {
    if (V.What == Value::Identifier)
      for (const char* a : Allowed)
        if (V.Text == a) return V.Text;
    Fail("unknown value " + Describe(V));
  }
  // Returns the value paired with the matching name. Fail() never returns, so no result is needed
  // after it.
  template <class E> E Enum(const Value& V, std::initializer_list<std::pair<const char*, E>> Allowed) {
    if (V.What == Value::Identifier)
      for (const auto& [name, value] : Allowed)
        if (V.Text == name) return value;
    Fail("unknown value " + Describe(V));
  }
  TBorderIcons BorderIcons(const Value& V) {
    if (V.What != Value::Set) Fail("expected a [set]");
    TBorderIcons icons = 0;
    for (const std::string& item : V.Items) {
      // Wrapped as an identifier so that Enum() can check the element and name it in its message.
      const Value one{Value::Identifier, 0, item, {}};
      const TBorderIcon icon = Enum<TBorderIcon>(
          one, {{"biSystemMenu", biSystemMenu}, {"biMinimize", biMinimize}, {"biMaximize", biMaximize}});
      // Bit positions are the enumerator values: [biSystemMenu, biMinimize] gives 1 | 2 = 3, and
      // [] gives 0. Repeating an element changes nothing.
      icons = static_cast<TBorderIcons>(icons | 1u << icon);
    }
    return icons;
  }
  TColor Color(const Value& V) {
    // The whole unsigned 32-bit range is accepted, because values with the top bit set, such as
    // $8000000F, denote system colours.
    if (V.What == Value::Integer && V.Number >= 0 && V.Number <= 0xFFFFFFFFll) return static_cast<TColor>(V.Number);
    static const std::map<std::string, TColor> names{{"clBtnFace", clBtnFace},
                                                     {"clWindowText", clWindowText},
                                                     {"clBlack", clBlack},
                                                     {"clWhite", clWhite},
                                                     {"clLime", clLime}};
    if (V.What == Value::Identifier)
      if (auto it = names.find(V.Text); it != names.end()) return it->second;
    Fail("unknown colour " + Describe(V));
  }
  // Rebuilds a value for messages, not character for character: $FF appears as 255.
  static std::string Describe(const Value& V) {
    switch (V.What) {
    case Value::Integer:
      return std::to_string(V.Number);
    case Value::String:
      return "'" + V.Text + "'";
    case Value::Identifier:
      return V.Text;
    case Value::Set:
      break;
    }
    std::string s = "[";
    // A length above 1 means that an element already follows the bracket, so a comma is due.
    for (const auto& i : V.Items) s += (s.size() > 1 ? ", " : "") + i;
    return s + "]";
  }

  // --- lines and values ---

  bool NextLine() {
    while (FPos < FText.size()) {
      const auto end = FText.find('\n', FPos);
      const auto line = FText.substr(FPos, end == std::string_view::npos ? std::string_view::npos : end - FPos);
      // A last line without a line break moves the cursor to the end of the text, which stops the
      // next call.
      FPos = end == std::string_view::npos ? FText.size() : end + 1;
      // Skipped lines count too, so messages give the line's real position, starting from 1.
      ++FLineNumber;
      FLine = Trim(line);
      if (!FLine.empty() && !FLine.starts_with("//")) return true;
    }
    return false;
  }

  // Returns false when the line is some other statement and throws when it starts as an object but
  // is malformed, so callers can try it before looking for a property.
  bool ParseObject(std::string& Name, std::string& Class) const {
    if (!FLine.starts_with("object ")) return false;
    const auto colon = FLine.find(':');
    if (colon == std::string_view::npos) Fail("expected 'object <Name>: <Class>'");
    // 7 is the length of "object ", which holds no colon, so colon - 7 cannot go below zero. In
    // object Form1: TForm1 the colon is at 12, which leaves 5 characters, Form1.
    Name = std::string(Trim(FLine.substr(7, colon - 7)));
    Class = std::string(Trim(FLine.substr(colon + 1)));
    if (!IsIdentifier(Name) || !IsIdentifier(Class)) Fail("expected 'object <Name>: <Class>'");
    return true;
  }

  // The first character decides the kind of value; whatever follows must then fit that kind to the
  // end of the line.
  Value ParseValue(std::string_view T) const {
    Value v;
    if (T.empty()) Fail("value missing");
    if (T.front() == '\'') {
      // 'text', with '' standing for one quote
      v.What = Value::String;
      std::size_t i = 1;
      for (;;) {
        if (i >= T.size()) Fail("unterminated string");
        // A quote followed by another adds one quote and moves on by two, so 'it''s' yields it's.
        // A single quote ends the text and leaves i on it for the check below.
        if (T[i] == '\'') {
          if (i + 1 < T.size() && T[i + 1] == '\'') {
            v.Text += '\'';
            i += 2;
            continue;
          }
          break;
        }
        v.Text += T[i++];
      }
      if (i + 1 != T.size()) Fail("unexpected text after the string");
    } else if (T.front() == '[') {
      v.What = Value::Set;
      if (T.back() != ']') Fail("unterminated set");
      // A lone '[' has already failed the test for ']', so the size is at least 2 here.
      std::string_view inner = T.substr(1, T.size() - 2);
      while (!Trim(inner).empty()) {
        const auto comma = inner.find(',');
        // Without a comma the count is npos and the rest of the text is the last element.
        const auto item = Trim(inner.substr(0, comma));
        if (!IsIdentifier(item)) Fail("bad set element '" + std::string(item) + "'");
        v.Items.emplace_back(item);
        if (comma == std::string_view::npos) break;
        inner.remove_prefix(comma + 1);
      }
    } else if (T.front() == '$' || T.front() == '-' || (T.front() >= '0' && T.front() <= '9')) {
      v.What = Value::Integer;
      const bool hex = T.front() == '$';
      const char* first = T.data() + (hex ? 1 : 0);
      // from_chars knows no '$' prefix, hence the start one character later for base 16. It stops
      // at the first character that does not fit, so 12px is caught by comparing end with the end
      // of the text.
      const auto [end, error] = std::from_chars(first, T.data() + T.size(), v.Number, hex ? 16 : 10);
      if (error != std::errc{} || end != T.data() + T.size() || first == end) Fail("bad number " + std::string(T));
    } else {
      if (!IsIdentifier(T)) Fail("bad value " + std::string(T));
      // What keeps its initial value, Identifier.
      v.Text = std::string(T);
    }
    return v;
  }

  // ASCII letters, digits and underscores only, independent of the locale. Property names do not
  // pass through here; a wrong one fails in the setters.
  static bool IsIdentifier(std::string_view S) {
    if (S.empty() || (S.front() >= '0' && S.front() <= '9')) return false;
    for (char c : S)
      if (!(c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    return true;
  }
  // Returns a narrower view of the same characters. Removing '\r' lets files with CR LF line ends
  // read like the others.
  static std::string_view Trim(std::string_view S) {
    while (!S.empty() && (S.front() == ' ' || S.front() == '\t' || S.front() == '\r')) S.remove_prefix(1);
    while (!S.empty() && (S.back() == ' ' || S.back() == '\t' || S.back() == '\r')) S.remove_suffix(1);
    return S;
  }

  [[noreturn]] void Fail(const std::string& What) const {
    // After the last line has been read, the number stays on it, so a missing 'end' is reported
    // there.
    throw EReadError("Error reading the window layout " + std::string(FResource) + ", line " +
                     std::to_string(FLineNumber) + ": " + What);
  }
  // A fault of the layout as a whole, at no line.
  [[noreturn]] void FailWhole(const std::string& What) const {
    throw EReadError("Error reading the window layout " + std::string(FResource) + ": " + What);
  }

  TForm& FForm;
  // Must describe the form's actual class: its setters and handlers cast the form to that class
  // without a check.
  const TClassInfo& FInfo;
  std::string_view FText;
  std::string_view FResource;
  std::size_t FPos = 0;
  int FLineNumber = 0;
  // The current statement, trimmed; a view into FText that the next NextLine() replaces.
  std::string_view FLine;
  std::set<std::string> FBound; // the component fields bound so far
};

} // namespace

void ReadLayout(TForm& Form, const TClassInfo& Info, std::string_view Layout, std::string_view ResourceName) {
  Reader(Form, Info, Layout, ResourceName).Read();
}

} // namespace tk
