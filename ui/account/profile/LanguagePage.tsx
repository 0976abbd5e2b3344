import { useState } from 'react';
import { Check } from 'lucide-react';
import { OFFERED_LANGUAGES, chooseLanguage, chosenLanguage } from './appInfo';
import { ProfileFrame, cardClass } from './ProfileFrame';

/** "/{nick}/profile/language": the interface language this copy is set to. */
export function LanguagePage() {
  const [chosen, setChosen] = useState(() => chosenLanguage().code);
  const choose = (code: string) => {
    chooseLanguage(code);
    setChosen(code);
  };
  return (
    <ProfileFrame title="Language">
      <ul role="radiogroup" aria-label="Language" className={`${cardClass} divide-y divide-slate-100 overflow-hidden dark:divide-slate-800`}>
        {OFFERED_LANGUAGES.map((language) => (
          <li key={language.code}>
            <button
              type="button"
              role="radio"
              aria-checked={chosen === language.code}
              onClick={() => choose(language.code)}
              className="flex w-full items-center gap-3 px-4 py-3 text-left text-sm hover:bg-slate-50 focus-visible:bg-slate-50 focus-visible:outline-none dark:hover:bg-slate-800/60 dark:focus-visible:bg-slate-800/60"
            >
              <span className="flex-1">
                <span className="block font-medium">{language.label}</span>
                {language.native !== language.label ? <span className="block text-xs text-slate-500">{language.native}</span> : null}
              </span>
              {chosen === language.code ? <Check size={18} aria-hidden="true" className="text-violet-600 dark:text-violet-400" /> : null}
            </button>
          </li>
        ))}
      </ul>
    </ProfileFrame>
  );
}

export const Component = LanguagePage;
