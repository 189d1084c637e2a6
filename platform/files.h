#pragma once
// File and folder routines. Paths use "/".
#include <string>
#include <string_view>
#include <vector>

namespace nfe {

// Trimmed path with a trailing "/" when missing; empty stays empty.
std::string ComBarraFinal(std::string_view path);
// Folder of the running program with a trailing "/".
std::string PastaDoPrograma();
// Path of the running program.
std::string CaminhoDoPrograma();
// Writes bytes; append adds at the end; lineBreak adds CR LF after the bytes;
// createFolder makes missing folders. Without append the file is replaced
// through a temporary file and a rename (GravarArquivoAtomico), so it has
// the mode (narrowed by the creation mask) whatever an older file had.
// Throws EVEVuException on failure.
void GravarEmArquivo(const std::string& file, std::string_view bytes, bool append = false,
                     bool lineBreak = false, bool createFolder = true, unsigned mode = 0644);
// Writes bytes over the file without creating folders or adding a line break.
void GravarArquivo(const std::string& file, std::string_view bytes);
// Appends the line and CR LF; never throws (a log must not stop the program).
void AnexarAoLog(const std::string& file, std::string_view line);
// The file's bytes; throws EVEVuException when it cannot be read.
std::string LerArquivo(const std::string& file);
bool ArquivoExiste(const std::string& file);  // a regular file
bool PastaExiste(const std::string& folder);
// Full paths of the regular files matching a mask such as "/out/*.xml" ("*"
// and "?" in the file name part only), in the order the file system gives.
std::vector<std::string> ListarArquivos(const std::string& mask);
// True when the file exists or some file matches the mask.
bool ExistemArquivos(const std::string& mask);
void CriarPastas(const std::string& folder);  // throws on failure
// The process's file creation mask (umask), read without changing it.
unsigned MascaraDeCriacao();
// Writes to a temporary file and renames it over the target, so readers never
// see half a file. mode is the new file's permission bits, narrowed by the
// process's creation mask.
void GravarArquivoAtomico(const std::string& file, std::string_view bytes, unsigned mode = 0644);

}  // namespace nfe
