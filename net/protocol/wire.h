// Byte-level reading and writing of the room protocol: little-endian integers and floats,
// LEB128 variable-length unsigned integers, length-prefixed strings and typed values.
//
// The reader never reads past its buffer: every read checks the bytes left and, on a shortfall
// or a malformed field, marks the reader failed with a reason and returns a zero value. Callers
// check `ok()` once at the end, so decoders stay straight-line code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/value.h"

namespace net::protocol {

class Writer {
 public:
  void u8(std::uint8_t v) { m_bytes.push_back(v); }
  void u16(std::uint16_t v);
  void u32(std::uint32_t v);
  void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
  void i16(std::int16_t v) { u16(static_cast<std::uint16_t>(v)); }
  void f32(float v);
  void f64(double v);
  void varint(std::uint32_t v);
  void boolean(bool v) { u8(v ? 1 : 0); }
  void string(std::string_view s);
  void bytes(std::span<const std::uint8_t> data);
  void value(const Value& v);
  void properties(const Properties& properties);
  void args(const Args& args);

  const std::vector<std::uint8_t>& data() const { return m_bytes; }
  std::vector<std::uint8_t> take() { return std::move(m_bytes); }

 private:
  std::vector<std::uint8_t> m_bytes;
};

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> data) : m_data(data) {}

  std::uint8_t u8();
  std::uint16_t u16();
  std::uint32_t u32();
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
  std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
  float f32();
  double f64();
  std::uint32_t varint();
  bool boolean();
  std::string string();
  Value value();
  Properties properties();
  Args args();
  // Everything not read yet (the opaque payload at the end of a stream message).
  std::span<const std::uint8_t> rest();

  bool ok() const { return m_error.empty(); }
  bool atEnd() const { return m_pos == m_data.size(); }
  std::size_t remaining() const { return m_data.size() - m_pos; }
  const std::string& error() const { return m_error; }
  void fail(std::string reason);

 private:
  bool need(std::size_t count, const char* what);

  std::span<const std::uint8_t> m_data;
  std::size_t m_pos = 0;
  std::string m_error;
};

}  // namespace net::protocol
