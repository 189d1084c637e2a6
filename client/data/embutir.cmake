# Writes the services table as a C++ string so that the program carries it.
file(READ "${ENTRADA}" conteudo)
string(FIND "${conteudo}" ")VEVu\"" fim)
if(NOT fim EQUAL -1)
  message(FATAL_ERROR "${ENTRADA} holds the literal's closing mark")
endif()
file(WRITE "${SAIDA}.tmp" "// Generated from ${ENTRADA}; do not edit.\n#include <string_view>\nnamespace nfe {\nextern const std::string_view ${NOME};\nconst std::string_view ${NOME} = R\"VEVu(${conteudo})VEVu\";\n}  // namespace nfe\n")
file(RENAME "${SAIDA}.tmp" "${SAIDA}")
