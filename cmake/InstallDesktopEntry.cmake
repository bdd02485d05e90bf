# Writes the menu entry at install time, when the prefix is known (--prefix may differ from the
# one configured). Expects PLINKOR_ENTRY_IN, PLINKOR_APP_ID and PLINKOR_BINDIR (relative to the
# prefix, or absolute).
#
# The program keeps its settings file in the directory current at start-up. Started from the
# menu, that would be the home folder; the entry starts it in $XDG_CONFIG_HOME/plinkor (by
# default ~/.config/plinkor) instead, making that folder first. A desktop entry's Path= key
# expands no variables, so a shell does it. The program is started by its full path, so that
# the entry works also when the prefix's bin folder is not on the desktop session's PATH (as
# ~/.local/bin often is not until the next login).

# One argument of an Exec key, quoted by the desktop entry rules: inside double quotes, ", `,
# $ and \ take a backslash; % is doubled; then every backslash is doubled again, as the key's
# value is a string with escapes of its own.
function(plinkor_desktop_exec_argument out argument)
    string(REPLACE "\\" "\\\\" quoted "${argument}")
    string(REPLACE "\"" "\\\"" quoted "${quoted}")
    string(REPLACE "`" "\\`" quoted "${quoted}")
    string(REPLACE "$" "\\$" quoted "${quoted}")
    string(REPLACE "%" "%%" quoted "${quoted}")
    string(REPLACE "\\" "\\\\" quoted "\"${quoted}\"")
    set(${out} "${quoted}" PARENT_SCOPE)
endfunction()

if(IS_ABSOLUTE "${PLINKOR_BINDIR}")
    set(program "${PLINKOR_BINDIR}/plinkor")
else()
    set(program "${CMAKE_INSTALL_PREFIX}/${PLINKOR_BINDIR}/plinkor")
endif()
set(script [[dir="${XDG_CONFIG_HOME:-$HOME/.config}/plinkor" && mkdir -p "$dir" && cd "$dir" && exec "$0"]])
plinkor_desktop_exec_argument(script_argument "${script}")
plinkor_desktop_exec_argument(program_argument "${program}")
set(PLINKOR_EXEC "/bin/sh -c ${script_argument} ${program_argument}")

file(READ "${PLINKOR_ENTRY_IN}" entry)
string(CONFIGURE "${entry}" entry @ONLY)
if(IS_ABSOLUTE "${CMAKE_INSTALL_DATADIR}")
    set(dest "$ENV{DESTDIR}${CMAKE_INSTALL_DATADIR}/applications")
else()
    set(dest "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications")
endif()
message(STATUS "Installing: ${dest}/${PLINKOR_APP_ID}.desktop")
file(WRITE "${dest}/${PLINKOR_APP_ID}.desktop" "${entry}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${dest}/${PLINKOR_APP_ID}.desktop")
