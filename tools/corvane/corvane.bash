# bash completion for corvane
_corvane() {
  local cur prev words cword
  _init_completion || return
  local commands="init where show resolve validate add set remove bind register unregister"
  local kinds="api module asset session driver-session logical-name boolean integer real string api-reference structure physical-name physical-range virtual-name virtual-range"
  local command="" i
  for ((i = 1; i < cword; i++)); do
    case "${words[i]}" in
      -*) ;;
      *) command="${words[i]}"; break ;;
    esac
  done
  case "$prev" in
    --store|--data-dir|--master) _filedir; return ;;
  esac
  if [[ -z "$command" ]]; then
    COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
    return
  fi
  case "$command" in
    init) COMPREPLY=($(compgen -W "--data-dir --master --help" -- "$cur")) ;;
    where) COMPREPLY=($(compgen -W "--store --json --help" -- "$cur")) ;;
    show|resolve) COMPREPLY=($(compgen -W "--store --json --help" -- "$cur")) ;;
    validate|register|unregister) _filedir ;;
    add)
      if [[ "$cur" == -* ]]; then
        COMPREPLY=($(compgen -W "--store --in --member --help" -- "$cur"))
      elif [[ "$prev" == add ]]; then
        COMPREPLY=($(compgen -W "$kinds" -- "$cur"))
      fi ;;
    set|remove) COMPREPLY=($(compgen -W "--store --help" -- "$cur")) ;;
    bind) COMPREPLY=($(compgen -W "--store --module --asset --help" -- "$cur")) ;;
  esac
}
complete -F _corvane corvane
