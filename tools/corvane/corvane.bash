# bash completion for corvane, in plain bash (complete -F, compgen, compopt): it needs no
# completion package. Paths and entry names come from `corvane ls` on the store the line names
# with --store, else on the store the tool itself would choose.
#
# Candidates are handed back unquoted with -o filenames, so that readline quotes blanks and
# backslashes the way the word was begun (bare, '...' or "...").

# The word as the command will receive it: quotes and backslashes taken off, a leading ~/ made
# $HOME/. Nothing in the word is run or expanded otherwise. Sets REPLY.
_corvane_dequote() {
  local word=$1 out="" quote="" c i
  if [[ $word == "~/"* ]]; then
    out=$HOME
    word=${word:1}
  fi
  for ((i = 0; i < ${#word}; i++)); do
    c=${word:i:1}
    if [[ $quote == "'" ]]; then
      if [[ $c == "'" ]]; then quote=""; else out+=$c; fi
    elif [[ $quote == '"' ]]; then
      if [[ $c == '"' ]]; then
        quote=""
      elif [[ $c == '\' && ${word:i+1:1} == [\"\\\$\`] ]]; then
        i=$((i + 1))
        out+=${word:i:1}
      else
        out+=$c
      fi
    elif [[ $c == "'" || $c == '"' ]]; then
      quote=$c
    elif [[ $c == '\' ]]; then
      i=$((i + 1))
      out+=${word:i:1}
    else
      out+=$c
    fi
  done
  REPLY=$out
}

# A line of `corvane ls` back to the name: a line in double quotes is a JSON string. Sets REPLY.
_corvane_unlisted() {
  local line=$1 out="" c code i=1
  if [[ $line != '"'* ]]; then
    REPLY=$line
    return
  fi
  while ((i < ${#line} - 1)); do
    c=${line:i:1}
    if [[ $c == '\' ]]; then
      i=$((i + 1))
      c=${line:i:1}
      case $c in
        n) c=$'\n' ;;
        t) c=$'\t' ;;
        r) c=$'\r' ;;
        b) c=$'\b' ;;
        f) c=$'\f' ;;
        u)
          # ls escapes only control characters: below U+0080 one byte, up to U+009F the two
          # bytes C2 xx of UTF-8, whatever the locale.
          code=${line:i+1:4}
          i=$((i + 4))
          if ((16#$code < 16#80)); then printf -v c "\\x${code:2}"; else printf -v c "\\xC2\\x${code:2}"; fi ;;
      esac
    fi
    out+=$c
    i=$((i + 1))
  done
  REPLY=$out
}

# A name as a path writes it: \ and / escaped, and a leading # that is no position. Sets REPLY.
_corvane_segment() {
  local name=${1//\\/\\\\}
  name=${name//\//\\/}
  [[ $name == "#"* ]] && name="\\$name"
  REPLY=$name
}

# The names `corvane ls PATH` lists, into the array _corvane_names.
_corvane_ls() {
  local -a command=("$_corvane_program" ls)
  [[ -n $_corvane_store ]] && command+=(--store "$_corvane_store")
  [[ -n $1 ]] && command+=(-- "$1")
  local line
  while IFS= read -r line; do
    _corvane_unlisted "$line"
    _corvane_names+=("$REPLY")
  done < <("${command[@]}" 2>/dev/null)
}

# Store paths that begin with the current word, one level at a time.
_corvane_complete_path() {
  _corvane_dequote "$cur"
  local typed=$REPLY i last=-1
  for ((i = 0; i < ${#typed}; i++)); do
    case ${typed:i:1} in
      \\) i=$((i + 1)) ;;
      /) last=$i ;;
    esac
  done
  local parent="" prefix=""
  if ((last >= 0)); then
    parent=${typed:0:last}
    prefix=$parent/
  fi
  local -a _corvane_names=()
  _corvane_ls "$parent"
  local name
  for name in "${_corvane_names[@]}"; do
    _corvane_segment "$name"
    [[ $prefix$REPLY == "$typed"* ]] && COMPREPLY+=("$prefix$REPLY")
  done
  # No space after a path, so that a / can follow to go one level further.
  compopt -o filenames -o nospace 2>/dev/null
}

# Names of the entries in the given store collections that begin with the current word, each
# once (a driver session is among the sessions too).
_corvane_complete_names() {
  _corvane_dequote "$cur"
  local typed=$REPLY collection name
  local -a _corvane_names=()
  local -A seen=()
  for collection in "$@"; do _corvane_ls "$collection"; done
  for name in "${_corvane_names[@]}"; do
    [[ $name == "$typed"* && -z ${seen[$name]+x} ]] || continue
    seen[$name]=1
    COMPREPLY+=("$name")
  done
  compopt -o filenames 2>/dev/null
}

_corvane_complete_files() {
  _corvane_dequote "$cur"
  mapfile -t COMPREPLY < <(compgen "$1" -- "$REPLY")
  compopt -o filenames 2>/dev/null
}

_corvane() {
  COMPREPLY=()
  local cur=${COMP_WORDS[COMP_CWORD]} REPLY
  local commands="init where show ls resolve export import check validate diff kinds add set remove bind serve register unregister help"
  local everywhere="--store --json --quiet --no-color"
  local kinds="api module asset session driver-session logical-name boolean integer real string api-reference
    structure physical-name physical-range virtual-name virtual-range"
  local valued=" --store --data-dir --master --in --member --module --asset --output -o --depth --port --listen "

  # The command, the option whose value the current word is, the current word's place among
  # the command's own arguments, and the store named on the line. An option's value may follow
  # it as a word of its own or after "=", which the shell splits off as a word.
  _corvane_dequote "${COMP_WORDS[0]}"
  local _corvane_program=$REPLY _corvane_store="" command="" option="" position=0 i word
  for ((i = 1; i < ${#COMP_WORDS[@]}; i++)); do
    word=${COMP_WORDS[i]}
    if [[ $valued == *" $word "* ]]; then
      local value=$((i + 1))
      [[ ${COMP_WORDS[value]} == "=" ]] && value=$((value + 1))
      if ((COMP_CWORD > i && COMP_CWORD <= value)); then
        option=$word
      elif [[ $word == --store ]] && ((value != COMP_CWORD && value < ${#COMP_WORDS[@]})); then
        _corvane_dequote "${COMP_WORDS[value]}"
        _corvane_store=$REPLY
      fi
      i=$value
    elif ((i < COMP_CWORD)); then
      if [[ $word == "=" ]]; then
        i=$((i + 1))  # the value of PROPERTY=VALUE
      elif [[ $word != -* ]]; then
        if [[ -z $command ]]; then command=$word; else position=$((position + 1)); fi
      fi
    fi
  done
  [[ $cur == "=" ]] && cur=""

  case $option in
    --store | --master | --output | -o) _corvane_complete_files -f; return ;;
    --data-dir) _corvane_complete_files -d; return ;;
    --in) _corvane_complete_path; return ;;
    --module) _corvane_complete_names SoftwareModules; return ;;
    --asset) _corvane_complete_names HardwareAssets; return ;;
    --member | --depth | --port | --listen) return ;;
  esac
  if [[ -z $command ]]; then
    if [[ $cur == -* ]]; then
      COMPREPLY=($(compgen -W "--help --version $everywhere" -- "$cur"))
    else
      COMPREPLY=($(compgen -W "$commands" -- "$cur"))
    fi
    return
  fi
  if [[ $cur == -* ]]; then
    local options="--help"
    case $command in
      init) options+=" --data-dir --master --dry-run" ;;
      add) options+=" --in --member --dry-run" ;;
      set | remove) options+=" --dry-run" ;;
      bind) options+=" --module --asset --dry-run" ;;
      check) options+=" --strict" ;;
      show) options+=" --all --depth" ;;
      export) options+=" --output" ;;
      import) options+=" --replace" ;;
      serve) options+=" --port --open --listen --token" ;;
    esac
    options+=" $everywhere"
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
    return
  fi
  # diff's two files.
  if [[ $command == diff ]] && ((position < 2)); then
    _corvane_complete_files -f
    return
  fi
  ((position == 0)) || return
  case $command in
    show | ls | set | remove) _corvane_complete_path ;;
    resolve) _corvane_complete_names LogicalNames DriverSessions Sessions ;;
    bind) _corvane_complete_names DriverSessions Sessions ;;
    add) COMPREPLY=($(compgen -W "$kinds" -- "$cur")) ;;
    check | validate | import | register | unregister) _corvane_complete_files -f ;;
    help) COMPREPLY=($(compgen -W "$commands" -- "$cur")) ;;
  esac
}
complete -F _corvane corvane
