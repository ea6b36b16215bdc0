#pragma once
// The members of an interface described once, by their handlers' C++ types: a method is a
// function of the object (and its arguments) that returns its reply, a property a function of
// the object that returns its value. The D-Bus signatures follow from those types at compile
// time, the arguments are read and the reply written from them, and the handler runs guarded:
//
//   int32_t GetIndexInParent(const TNode& Node);
//   KALOT_BUS_METHOD("GetIndexInParent", GetIndexInParent)   // "" -> "i"
#include <systemd/sd-bus.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <kalot/vcl/access/AtSpiBridge.h>

namespace vcl::atspi {

// A signature as a string known at compile time.
template <size_t N>
struct TSignature {
  char Text[N + 1] = {};
  constexpr TSignature() = default;
  constexpr TSignature(const char (&S)[N + 1]) {
    for (size_t I = 0; I <= N; ++I) Text[I] = S[I];
  }
};
template <size_t N>
TSignature(const char (&)[N]) -> TSignature<N - 1>;

template <size_t A, size_t B>
constexpr TSignature<A + B> operator+(const TSignature<A>& Left, const TSignature<B>& Right) {
  TSignature<A + B> Out;
  for (size_t I = 0; I < A; ++I) Out.Text[I] = Left.Text[I];
  for (size_t I = 0; I < B; ++I) Out.Text[A + I] = Right.Text[I];
  return Out;
}

// An error reply with a name of its own (a handler throws it).
class EBusError : public std::runtime_error {
public:
  EBusError(const char* Name, const std::string& Message) : std::runtime_error(Message), FName(Name) {}
  const char* Name() const { return FName; }

private:
  const char* FName;
};

// Several values in a reply, not one structure.
template <class... T>
struct TReplies : std::tuple<T...> {
  using std::tuple<T...>::tuple;
};

// How a C++ type goes over the bus: its signature, and how it is appended and read.
template <class T>
struct TBusType;

template <char Code, class T, class Wire = T>
struct TBasicType {
  static constexpr TSignature<1> Signature = [] {
    TSignature<1> S;
    S.Text[0] = Code;
    return S;
  }();
  static int Append(sd_bus_message* M, const T& Value) {
    const Wire W = Wire(Value);
    return sd_bus_message_append_basic(M, Code, &W);
  }
  static int Read(sd_bus_message* M, T& Value) {
    Wire W{};
    const int R = sd_bus_message_read_basic(M, Code, &W);
    Value = T(W);
    return R;
  }
};
template <>
struct TBusType<int16_t> : TBasicType<'n', int16_t> {};
template <>
struct TBusType<int32_t> : TBasicType<'i', int32_t> {};
template <>
struct TBusType<uint32_t> : TBasicType<'u', uint32_t> {};
template <>
struct TBusType<double> : TBasicType<'d', double> {};
template <>
struct TBusType<bool> : TBasicType<'b', bool, int> {};

template <>
struct TBusType<std::string> {
  static constexpr TSignature Signature{"s"};
  static int Append(sd_bus_message* M, const std::string& Value) {
    return sd_bus_message_append_basic(M, 's', Value.c_str());
  }
  static int Read(sd_bus_message* M, std::string& Value) {
    const char* Text = nullptr;
    const int R = sd_bus_message_read_basic(M, 's', &Text);
    if (R > 0) Value = Text;
    return R;
  }
};

template <>
struct TBusType<TReference> {
  static constexpr TSignature Signature{"(so)"};
  static int Append(sd_bus_message* M, const TReference& Value) {
    return sd_bus_message_append(M, "(so)", Value.Name.c_str(), Value.Path.c_str());
  }
};

// Appends Values one after the other, or reads them.
template <class... T>
int AppendAll([[maybe_unused]] sd_bus_message* M, const T&... Values) {
  int R = 0;
  ((R = R < 0 ? R : TBusType<T>::Append(M, Values)), ...);
  return R;
}
template <class... T>
int ReadAll([[maybe_unused]] sd_bus_message* M, T&... Values) {
  int R = 0;
  ((R = R < 0 ? R : TBusType<T>::Read(M, Values)), ...);
  return R;
}

template <class... T>
inline constexpr auto SignatureOf = (TSignature<0>{} + ... + TBusType<T>::Signature);

template <class T>
struct TBusType<std::vector<T>> {
  static constexpr auto Signature = TSignature{"a"} + TBusType<T>::Signature;
  static int Append(sd_bus_message* M, const std::vector<T>& Values) {
    int R = sd_bus_message_open_container(M, 'a', TBusType<T>::Signature.Text);
    for (const T& Value : Values)
      if (R >= 0) R = TBusType<T>::Append(M, Value);
    return R < 0 ? R : sd_bus_message_close_container(M);
  }
};

// A dictionary's entry (inside a vector).
template <class K, class V>
struct TBusType<std::pair<K, V>> {
  static constexpr auto Inner = SignatureOf<K, V>;
  static constexpr auto Signature = TSignature{"{"} + Inner + TSignature{"}"};
  static int Append(sd_bus_message* M, const std::pair<K, V>& Entry) {
    int R = sd_bus_message_open_container(M, 'e', Inner.Text);
    if (R >= 0) R = AppendAll(M, Entry.first, Entry.second);
    return R < 0 ? R : sd_bus_message_close_container(M);
  }
};

template <class... T>
struct TBusType<std::tuple<T...>> {
  static constexpr auto Inner = SignatureOf<T...>;
  static constexpr auto Signature = TSignature{"("} + Inner + TSignature{")"};
  static int Append(sd_bus_message* M, const std::tuple<T...>& Fields) {
    int R = sd_bus_message_open_container(M, 'r', Inner.Text);
    if (R >= 0) R = std::apply([&](const T&... F) { return AppendAll(M, F...); }, Fields);
    return R < 0 ? R : sd_bus_message_close_container(M);
  }
};

// A reply: one value, or several (TReplies).
template <class R>
struct TReply {
  static constexpr auto Signature = TBusType<R>::Signature;
  static int Append(sd_bus_message* M, const R& Value) { return TBusType<R>::Append(M, Value); }
};
template <class... T>
struct TReply<TReplies<T...>> {
  static constexpr auto Signature = SignatureOf<T...>;
  static int Append(sd_bus_message* M, const TReplies<T...>& Values) {
    return std::apply([&](const T&... V) { return AppendAll(M, V...); }, static_cast<const std::tuple<T...>&>(Values));
  }
};

// Runs what sd-bus calls back, turning any exception into an error reply: none may unwind
// through sd-bus's C frames.
template <class F>
int Guarded(sd_bus_error* Error, F&& Handler) noexcept {
  try {
    return Handler();
  } catch (const EBusError& E) {
    return sd_bus_error_set(Error, E.Name(), E.what());
  } catch (const std::exception& E) {
    return sd_bus_error_set(Error, SD_BUS_ERROR_FAILED, E.what());
  } catch (...) {
    return sd_bus_error_set(Error, SD_BUS_ERROR_FAILED, "Unknown exception");
  }
}

// The object a find callback gave as Found, and back.
TNode NodeOf(void* Found);

template <auto Handler>
struct TMethod;
template <class R, class... A, R (*Handler)(const TNode&, A...)>
struct TMethod<Handler> {
  static constexpr auto In = SignatureOf<A...>;
  static constexpr auto Out = TReply<R>::Signature;
  static int Run(sd_bus_message* Call, void* Found, sd_bus_error* Error) noexcept {
    return Guarded(Error, [&] {
      std::tuple<A...> Args;
      int Result = std::apply([&](A&... V) { return ReadAll(Call, V...); }, Args);
      if (Result < 0) return Result;
      const R Value = std::apply([&](A&... V) { return Handler(NodeOf(Found), V...); }, Args);
      sd_bus_message* Reply = nullptr;
      Result = sd_bus_message_new_method_return(Call, &Reply);
      if (Result >= 0) Result = TReply<R>::Append(Reply, Value);
      if (Result >= 0) Result = sd_bus_send(nullptr, Reply, nullptr);
      sd_bus_message_unref(Reply);
      return Result;
    });
  }
};

template <auto Getter>
struct TProperty;
template <class R, R (*Getter)(const TNode&)>
struct TProperty<Getter> {
  static constexpr auto Signature = TBusType<R>::Signature;
  static int Get(sd_bus*, const char*, const char*, const char*, sd_bus_message* Reply, void* Found,
                 sd_bus_error* Error) noexcept {
    return Guarded(Error, [&] { return TBusType<R>::Append(Reply, Getter(NodeOf(Found))); });
  }
};

template <auto Setter>
struct TPropertySetter;
template <class V, void (*Setter)(const TNode&, V)>
struct TPropertySetter<Setter> {
  static int Set(sd_bus*, const char*, const char*, const char*, sd_bus_message* Value, void* Found,
                 sd_bus_error* Error) noexcept {
    return Guarded(Error, [&] {
      V Read{};
      const int R = TBusType<V>::Read(Value, Read);
      if (R >= 0) Setter(NodeOf(Found), Read);
      return R;
    });
  }
};

}  // namespace vcl::atspi

// The entries of an interface's table, from their handlers alone.
#define KALOT_BUS_METHOD(Name, Handler)                                                                  \
  SD_BUS_METHOD(Name, ::vcl::atspi::TMethod<Handler>::In.Text, ::vcl::atspi::TMethod<Handler>::Out.Text, \
                ::vcl::atspi::TMethod<Handler>::Run, 0)
#define KALOT_BUS_PROPERTY(Name, Getter) \
  SD_BUS_PROPERTY(Name, ::vcl::atspi::TProperty<Getter>::Signature.Text, ::vcl::atspi::TProperty<Getter>::Get, 0, 0)
#define KALOT_BUS_WRITABLE_PROPERTY(Name, Getter, Setter)                         \
  SD_BUS_WRITABLE_PROPERTY(Name, ::vcl::atspi::TProperty<Getter>::Signature.Text, \
                           ::vcl::atspi::TProperty<Getter>::Get, ::vcl::atspi::TPropertySetter<Setter>::Set, 0, 0)
