# Guest programs for the Super NES.

# kazo_snes_program(TARGET NAME SOURCE [INCLUDES file...])
# Assembles SOURCE for the 65816, links it into a 32 KB LoROM image by lorom.cfg beside it, and gives TARGET its bytes
# as `kazo::guest::NAME` in "guest/NAME.h". INCLUDES are the files beside it that it reads with .include.
function(kazo_snes_program target name source)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "" "INCLUDES")
  find_program(CA65 ca65 REQUIRED)
  find_program(LD65 ld65 REQUIRED)

  cmake_path(ABSOLUTE_PATH source)
  cmake_path(GET source PARENT_PATH folder)
  list(TRANSFORM arg_INCLUDES PREPEND "${folder}/")
  set(output "${CMAKE_CURRENT_BINARY_DIR}/${name}")
  add_custom_command(OUTPUT "${output}.bin"
    COMMAND "${CA65}" --cpu 65816 -I "${folder}" -o "${output}.o" "${source}"
    COMMAND "${LD65}" -C "${folder}/lorom.cfg" -o "${output}.bin" "${output}.o"
    DEPENDS "${source}" "${folder}/lorom.cfg" ${arg_INCLUDES} VERBATIM)
  kazo_embed(${target} ${name} "${output}.bin")
endfunction()
