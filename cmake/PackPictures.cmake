# Writes the PNG pictures PICTURES ("|"-separated paths) into the C++ source
# OUTPUT as compiled-in data, in one of two forms:
#   MODE archive: one picture archive named SYMBOL (a little-endian table
#     size, each picture's file name with a zero byte and the little-endian
#     offset of its data, then every picture as a big-endian length and its
#     PNG bytes), and its size as SYMBOL_size;
#   MODE blobs: each picture on its own as SYMBOL_<file name without
#     extension>, a big-endian length and the PNG bytes.
#   cmake -DOUTPUT=a.cpp -DSYMBOL=name -DMODE=archive -DPICTURES="a.png|b.png" -P PackPictures.cmake

function(hex32 value order out)
  math(EXPR value "${value}" OUTPUT_FORMAT HEXADECIMAL)
  string(SUBSTRING "${value}" 2 -1 value)
  string(LENGTH "${value}" length)
  while(length LESS 8)
    set(value "0${value}")
    math(EXPR length "${length} + 1")
  endwhile()
  string(SUBSTRING "${value}" 0 2 b3)
  string(SUBSTRING "${value}" 2 2 b2)
  string(SUBSTRING "${value}" 4 2 b1)
  string(SUBSTRING "${value}" 6 2 b0)
  if(order STREQUAL "le")
    set(${out} "${b0}${b1}${b2}${b3}" PARENT_SCOPE)
  else()
    set(${out} "${b3}${b2}${b1}${b0}" PARENT_SCOPE)
  endif()
endfunction()

# HEX as C initialiser bytes, 16 to a line.
function(hex_to_c hex out)
  string(TOLOWER "${hex}" hex)
  string(REPEAT "[0-9a-f][0-9a-f]" 16 line)
  string(REGEX REPLACE "(${line})" "\\1\n" hex "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  set(${out} "${bytes}" PARENT_SCOPE)
endfunction()

string(REPLACE "|" ";" pictures "${PICTURES}")
list(SORT pictures)
set(text "// Made by PackPictures.cmake from the pictures' SVG sources; not edited by hand.\n")

if(MODE STREQUAL "archive")
  set(table "")
  set(data "")
  set(table_size 4)
  set(offset 0)
  foreach(picture ${pictures})
    get_filename_component(name "${picture}" NAME)
    file(READ "${picture}" png HEX)
    string(LENGTH "${png}" length)
    math(EXPR length "${length} / 2")
    string(HEX "${name}" name_hex)
    hex32(${offset} le offset_hex)
    string(APPEND table "${name_hex}00${offset_hex}")
    hex32(${length} be length_hex)
    string(APPEND data "${length_hex}${png}")
    string(LENGTH "${name}" name_length)
    math(EXPR table_size "${table_size} + ${name_length} + 5")
    math(EXPR offset "${offset} + 4 + ${length}")
  endforeach()
  hex32(${table_size} le size_hex)
  hex_to_c("${size_hex}${table}${data}" bytes)
  math(EXPR total "${table_size} + ${offset}")
  string(APPEND text "extern \"C\" {\nunsigned char ${SYMBOL}[] = {\n${bytes}\n};\n"
         "extern const long ${SYMBOL}_size = ${total};\n}\n")
else()
  string(APPEND text "extern \"C\" {\n")
  foreach(picture ${pictures})
    get_filename_component(name "${picture}" NAME_WE)
    file(READ "${picture}" png HEX)
    string(LENGTH "${png}" length)
    math(EXPR length "${length} / 2")
    hex32(${length} be length_hex)
    hex_to_c("${length_hex}${png}" bytes)
    string(APPEND text "unsigned char ${SYMBOL}_${name}[] = {\n${bytes}\n};\n")
  endforeach()
  string(APPEND text "}\n")
endif()

# An unchanged source is left alone so that nothing is rebuilt for it.
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
